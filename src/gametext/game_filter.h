#pragma once
// The filters of the games a run indexes: by player (and the colour that player had), by both
// players' ratings, by date and by speed. The reader asks the filter about each game from the
// game's header lines alone, before any move of it is looked at; a game the filter leaves out
// is not indexed and counts toward no limit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace korva {

enum class FilterColor : uint8_t { kWhite, kBlack };

// The speeds, as their estimate of a game's length puts them (see SpeedOfTimeControl).
enum class Speed : uint8_t {
    kUltrabullet,
    kBullet,
    kBlitz,
    kRapid,
    kClassical,
    kCorrespondence,
};
inline constexpr int kSpeedCount = 6;
// The speeds' names, in the order above.
std::string_view SpeedName(Speed speed);

// A date bound of --since or --until: a year, a month of a year, or a day. Parts not named are 0.
struct FilterDate {
    int year = 0;
    int month = 0;
    int day = 0;
    int parts = 1;     // 1: YYYY, 2: YYYY-MM, 3: YYYY-MM-DD
    std::string text;  // as given
};

struct GameFilter {
    std::optional<std::string> player;  // as given, blanks taken off both ends
    std::optional<FilterColor> color;   // only with a player
    std::optional<uint64_t> minElo;
    std::optional<uint64_t> maxElo;
    std::optional<FilterDate> since;
    std::optional<FilterDate> until;
    // Bit s for Speed s; none: no speed filter.
    std::optional<uint8_t> speeds;

    bool any() const { return player || minElo || maxElo || since || until || speeds; }
    // The speeds of the filter in the order of Speed, each once.
    std::vector<std::string> speedNames() const;
};

// The values of the options, each read or refused with the reason of the usage error, as
// "invalid value 'X' for --since (YYYY, YYYY-MM or YYYY-MM-DD)".
Result<FilterDate, std::string> ParseFilterDate(std::string_view text, std::string_view option);
Result<uint8_t, std::string> ParseSpeedList(std::string_view text);
Result<uint64_t, std::string> ParseFilterElo(std::string_view text, std::string_view option);
Result<FilterColor, std::string> ParseFilterColor(std::string_view text);
// What the values mean together: --color without --player, a minimum above a maximum (of the
// ratings, or of the dates). The reason of the usage error, or none.
std::optional<std::string> CheckGameFilter(const GameFilter& filter);

// The tags of one game a filter looks at, as its header lines give them (values without their
// quotes, escapes undone, blanks taken off both ends); unset when the game has no such tag.
struct FilterTags {
    std::optional<std::string> white;
    std::optional<std::string> black;
    std::optional<std::string> whiteElo;
    std::optional<std::string> blackElo;
    std::optional<std::string> date;
    std::optional<std::string> utcDate;
    std::optional<std::string> timeControl;
};

// The tags the filter needs, read from a game's header text (every `[Name "value"]` in it;
// the first of a name counts). Only the tags the filter asks for are kept.
FilterTags ReadFilterTags(const GameFilter& filter, std::string_view header);

// The speed of a TimeControl value: "base+increment" or "base" in seconds, estimated as
// base + 40 x increment; "-" and "moves/seconds" are correspondence; none when unreadable.
std::optional<Speed> SpeedOfTimeControl(std::string_view value);

// Whether the filter keeps the game of these tags.
bool FilterKeeps(const GameFilter& filter, const FilterTags& tags);
// The same from the game's header text.
inline bool FilterKeepsGame(const GameFilter& filter, std::string_view header) {
    return FilterKeeps(filter, ReadFilterTags(filter, header));
}

// A name as the filter compares it: the reader's form of a line (tabs as blanks, runs of
// blanks as one, none at either end, none next to a period), ASCII letters in lower case.
std::string FilterNameForm(std::string_view name);

}  // namespace korva
