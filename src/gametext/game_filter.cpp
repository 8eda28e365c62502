/*
 * Decides from a game's header tags whether the user's filter keeps the game. The Parse functions
 * turn option texts into the filter's values or a message, and CheckGameFilter refuses conditions
 * that contradict or need each other. For each game ReadFilterTags collects only the tags that the
 * set conditions use, and FilterKeeps then tests them. Both must be given the same filter, since a
 * tag not collected counts as missing. Every condition set must hold, and one that the tags cannot
 * show to hold leaves the game out.
 */
#include "gametext/game_filter.h"

#include <array>
#include <cctype>
#include <limits>
#include <string>
#include <string_view>

namespace korva {

namespace {

// The order is that of Speed's values: a name's index is both the enum's value and the bit number
// in a set of speeds, so the two must change together.
constexpr std::array<std::string_view, kSpeedCount> kSpeedNames = {
    "ultrabullet", "bullet", "blitz", "rapid", "classical", "correspondence"};

// Ratings and times beyond this are all the same: far above any real one.
constexpr uint64_t kHuge = uint64_t{1} << 40;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Empty text is refused, so a number left out, as before the plus in "+5", is not read as 0.
bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!IsDigit(c)) return false;
    }
    return true;
}

// The number of ASCII digits, saturated at kHuge.
uint64_t DigitsValue(std::string_view text) {
    uint64_t value = 0;
    for (char c : text) {
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Stopping here keeps the product from overflowing however many digits follow: a value
        // below 2^40 times ten, plus nine, fits easily in 64 bits. Callers check AllDigits first.
        if (value >= kHuge) return kHuge;
    }
    return value;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string Invalid(std::string_view text, std::string_view option, std::string_view expected) {
    return "invalid value '" + std::string(text) + "' for " + std::string(option) + " (" +
           std::string(expected) + ")";
}

// 2024 and 2000 are leap years, 1900 is not.
bool LeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, since it indexes the table.
int DaysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && LeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// A game's date as its tag gives it ("YYYY.MM.DD", each part its digits or all "?"): the
// parts known from the year on, 0 to 3. Any other form knows none.
struct GameDate {
    std::array<int, 3> part{};
    int known = 0;
};

GameDate ReadGameDate(std::string_view value) {
    GameDate date;
    if (value.size() != 10 || value[4] != '.' || value[7] != '.') return date;
    const std::array<std::string_view, 3> parts = {value.substr(0, 4), value.substr(5, 2),
                                                   value.substr(8, 2)};
    bool stillKnown = true;
    for (std::size_t k = 0; k < 3; ++k) {
        const std::string_view p = parts[k];
        if (AllDigits(p)) {
            if (stillKnown) {
                date.part[k] = static_cast<int>(DigitsValue(p));
                date.known = static_cast<int>(k) + 1;
            }
        } else if (p.find_first_not_of('?') == std::string_view::npos) {
            stillKnown = false;
        } else {
            // A part that mixes digits and "?" makes the whole date unknown, even the parts
            // already read.
            return GameDate{};
        }
    }
    return date;
}

// The game's date against a bound, compared over the bound's parts: below 0, 0 or above 0.
// None when the game's date is not known to the bound's precision.
std::optional<int> CompareToBound(const GameDate& date, const FilterDate& bound) {
    if (date.known < bound.parts) return std::nullopt;
    const std::array<int, 3> b = {bound.year, bound.month, bound.day};
    for (std::size_t k = 0; k < static_cast<std::size_t>(bound.parts); ++k) {
        if (date.part[k] != b[k]) return date.part[k] < b[k] ? -1 : 1;
    }
    return 0;
}

// The player's name must already be in FilterNameForm; only the tag is converted here.
bool SameName(std::string_view tag, std::string_view player) {
    return FilterNameForm(tag) == player;
}

}  // namespace

std::string_view SpeedName(Speed speed) {
    return kSpeedNames[static_cast<std::size_t>(speed)];
}

std::vector<std::string> GameFilter::speedNames() const {
    std::vector<std::string> names;
    if (!speeds) return names;
    for (int s = 0; s < kSpeedCount; ++s) {
        if ((*speeds >> s) & 1) names.emplace_back(kSpeedNames[static_cast<std::size_t>(s)]);
    }
    return names;
}

Result<FilterDate, std::string> ParseFilterDate(std::string_view text, std::string_view option) {
    const std::string reason = Invalid(text, option, "YYYY, YYYY-MM or YYYY-MM-DD");
    FilterDate date;
    date.text = std::string(text);
    // The length alone decides how many parts are expected, and it makes the fixed positions read
    // below safe to index.
    if (text.size() != 4 && text.size() != 7 && text.size() != 10) return Fail(reason);
    if (!AllDigits(text.substr(0, 4))) return Fail(reason);
    date.year = static_cast<int>(DigitsValue(text.substr(0, 4)));
    if (text.size() >= 7) {
        if (text[4] != '-' || !AllDigits(text.substr(5, 2))) return Fail(reason);
        date.month = static_cast<int>(DigitsValue(text.substr(5, 2)));
        if (date.month < 1 || date.month > 12) return Fail(reason);
        date.parts = 2;
    }
    if (text.size() == 10) {
        if (text[7] != '-' || !AllDigits(text.substr(8, 2))) return Fail(reason);
        date.day = static_cast<int>(DigitsValue(text.substr(8, 2)));
        // The month has been checked by now, as DaysInMonth needs. 2024-02-29 passes and
        // 2023-02-29 does not.
        if (date.day < 1 || date.day > DaysInMonth(date.year, date.month)) return Fail(reason);
        date.parts = 3;
    }
    return date;
}

Result<uint8_t, std::string> ParseSpeedList(std::string_view text) {
    uint8_t speeds = 0;
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = text.find(',', at);
        const std::string_view item =
            text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        // Items are compared exactly, with no trimming or change of case. An empty item matches no
        // name, so an empty list, "blitz," and "blitz,,rapid" all fail.
        std::size_t s = 0;
        while (s < kSpeedNames.size() && kSpeedNames[s] != item) ++s;
        if (s == kSpeedNames.size()) {
            return Fail(Invalid(text, "--speed",
                                "a comma-separated list of ultrabullet, bullet, blitz, rapid, "
                                "classical, correspondence"));
        }
        // A speed named twice sets the same bit again. "bullet,rapid" sets bits 1 and 3, which
        // gives 10.
        speeds = static_cast<uint8_t>(speeds | (1u << s));
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    return speeds;
}

Result<uint64_t, std::string> ParseFilterElo(std::string_view text, std::string_view option) {
    // A number too long for 64 bits saturates at kHuge, which is above 99999, so it is refused
    // too.
    if (!AllDigits(text) || DigitsValue(text) > 99999) {
        return Fail(Invalid(text, option, "a rating from 0 to 99999"));
    }
    return DigitsValue(text);
}

Result<FilterColor, std::string> ParseFilterColor(std::string_view text) {
    if (text == "white") return FilterColor::kWhite;
    if (text == "black") return FilterColor::kBlack;
    return Fail(Invalid(text, "--color", "white or black"));
}

std::optional<std::string> CheckGameFilter(const GameFilter& filter) {
    // FilterKeeps looks at the color only within the player's test, so alone it would have no
    // effect.
    if (filter.color && !filter.player) return std::string("--color needs --player");
    if (filter.minElo && filter.maxElo && *filter.minElo > *filter.maxElo) {
        return std::string("--min-elo is above --max-elo");
    }
    if (filter.since && filter.until) {
        // The first day of --since after the last day of --until leaves every game out.
        const FilterDate& s = *filter.since;
        const FilterDate& u = *filter.until;
        // Missing parts become the earliest day here and the latest day below, and the arrays
        // compare by year, then month, then day. --since 2023-05 with --until 2023-05 compares May
        // 1 with May 31 and passes.
        const std::array<int, 3> from = {s.year, s.parts >= 2 ? s.month : 1,
                                         s.parts >= 3 ? s.day : 1};
        const int untilMonth = u.parts >= 2 ? u.month : 12;
        const std::array<int, 3> to = {u.year, untilMonth,
                                       u.parts >= 3 ? u.day : DaysInMonth(u.year, untilMonth)};
        if (from > to) return std::string("--since is after --until");
    }
    return std::nullopt;
}

FilterTags ReadFilterTags(const GameFilter& filter, std::string_view header) {
    FilterTags tags;
    const bool players = filter.player.has_value();
    const bool elo = filter.minElo || filter.maxElo;
    const bool dates = filter.since || filter.until;
    const bool speed = filter.speeds.has_value();
    if (!players && !elo && !dates && !speed) return tags;
    std::size_t at = 0;
    while ((at = header.find('[', at)) != std::string_view::npos) {
        // [Name "value"]: a name of letters, digits and "_", one blank (the reader keeps no
        // more), the value in double quotes with \" and \\ as escapes.
        std::size_t p = at + 1;
        while (p < header.size() &&
               (std::isalnum(static_cast<unsigned char>(header[p])) || header[p] == '_')) {
            ++p;
        }
        const std::string_view name = header.substr(at + 1, p - at - 1);
        // The search goes on just after this bracket whatever follows, so a malformed tag costs
        // only itself and the loop always moves forward.
        at = at + 1;
        if (name.empty() || p + 1 >= header.size() || header[p] != ' ' || header[p + 1] != '"') {
            continue;
        }
        std::optional<std::string>* slot = nullptr;
        if (players && name == "White") slot = &tags.white;
        if (players && name == "Black") slot = &tags.black;
        if (elo && name == "WhiteElo") slot = &tags.whiteElo;
        if (elo && name == "BlackElo") slot = &tags.blackElo;
        if (dates && name == "Date") slot = &tags.date;
        if (dates && name == "UTCDate") slot = &tags.utcDate;
        if (speed && name == "TimeControl") slot = &tags.timeControl;
        // A repeated tag loses its slot but its value is still scanned, so that a "[" inside it is
        // not taken for the start of a tag.
        if (slot != nullptr && slot->has_value()) slot = nullptr;  // the first one counts
        std::string value;
        std::size_t q = p + 2;
        bool closed = false;
        for (; q < header.size(); ++q) {
            const char c = header[q];
            // A backslash before any other character is an ordinary character and stays in the
            // value.
            if (c == '\\' && q + 1 < header.size() &&
                (header[q + 1] == '"' || header[q + 1] == '\\')) {
                ++q;
                if (slot != nullptr) value += header[q];
            } else if (c == '"') {
                closed = true;
                break;
            } else if (c == '\r' || c == '\n') {
                break;
            } else if (slot != nullptr) {
                value += c;
            }
        }
        // The line or the header ended before the closing quote: nothing is stored, and the search
        // resumes after the opening bracket.
        if (!closed) continue;
        at = q + 1;
        // An empty value is stored as well, and counts as the first one.
        if (slot != nullptr) *slot = std::string(TrimBlanks(value));
    }
    return tags;
}

std::optional<Speed> SpeedOfTimeControl(std::string_view value) {
    value = TrimBlanks(value);
    if (value == "-") return Speed::kCorrespondence;
    const std::size_t slash = value.find('/');
    if (slash != std::string_view::npos) {
        // Moves per period, as in "40/7200" or "1/86400", count as correspondence whatever the
        // numbers are; a slash in any other form gives no speed.
        if (AllDigits(value.substr(0, slash)) && AllDigits(value.substr(slash + 1))) {
            return Speed::kCorrespondence;
        }
        return std::nullopt;
    }
    const std::size_t plus = value.find('+');
    // Without a plus, substr to npos takes the whole value as the base, and the increment is 0.
    const std::string_view base = value.substr(0, plus);
    const std::string_view increment =
        plus == std::string_view::npos ? std::string_view("0") : value.substr(plus + 1);
    if (!AllDigits(base) || !AllDigits(increment)) return std::nullopt;
    // The estimate is the base time plus forty increments: "180+2" gives 260, a blitz game, and
    // "900+10" gives 1300, a rapid one. Each limit below belongs to the slower speed, so "180"
    // alone is blitz. Saturated values cannot overflow the sum.
    const uint64_t estimate = DigitsValue(base) + 40 * DigitsValue(increment);
    if (estimate < 30) return Speed::kUltrabullet;
    if (estimate < 180) return Speed::kBullet;
    if (estimate < 480) return Speed::kBlitz;
    if (estimate < 1500) return Speed::kRapid;
    return Speed::kClassical;
}

bool FilterKeeps(const GameFilter& filter, const FilterTags& tags) {
    if (filter.player) {
        const std::string player = FilterNameForm(*filter.player);
        const bool asWhite = tags.white && SameName(*tags.white, player);
        const bool asBlack = tags.black && SameName(*tags.black, player);
        // A color that is not set equals neither value, so the player may then have either side.
        if (filter.color == FilterColor::kWhite && !asWhite) return false;
        if (filter.color == FilterColor::kBlack && !asBlack) return false;
        if (!asWhite && !asBlack) return false;
    }
    if (filter.minElo || filter.maxElo) {
        // Both players must have a rating within the bounds. With a minimum of 2000, a game of
        // 2100 against 1950 is left out, and so is one where a rating is missing or "?".
        for (const std::optional<std::string>* elo : {&tags.whiteElo, &tags.blackElo}) {
            if (!elo->has_value() || !AllDigits(**elo)) return false;
            const uint64_t rating = DigitsValue(**elo);
            if (filter.minElo && rating < *filter.minElo) return false;
            if (filter.maxElo && rating > *filter.maxElo) return false;
        }
    }
    if (filter.since || filter.until) {
        // UTCDate is preferred whenever the header has it, even if its value is unknown; Date
        // serves only when there is no UTCDate.
        const std::optional<std::string>& tag = tags.utcDate ? tags.utcDate : tags.date;
        const GameDate date = tag ? ReadGameDate(*tag) : GameDate{};
        if (filter.since) {
            const std::optional<int> c = CompareToBound(date, *filter.since);
            // A date not known to the bound's precision fails, as does one before the bound; a
            // date equal to the bound is kept.
            if (!c || *c < 0) return false;
        }
        if (filter.until) {
            const std::optional<int> c = CompareToBound(date, *filter.until);
            if (!c || *c > 0) return false;
        }
    }
    if (filter.speeds) {
        const std::optional<Speed> speed =
            tags.timeControl ? SpeedOfTimeControl(*tags.timeControl) : std::nullopt;
        if (!speed || ((*filter.speeds >> static_cast<int>(*speed)) & 1) == 0) return false;
    }
    return true;
}

// Brings names to one form for comparing: ASCII letters in lower case, runs of blanks as one
// space, none at the ends or beside a period. "Abc,  D. E. " becomes "abc, d.e.". Other bytes,
// such as those of UTF-8 letters, stay as they are, so accented capitals still differ from small
// ones.
std::string FilterNameForm(std::string_view name) {
    std::string squeezed;
    for (char c : name) {
        if (c == ' ' || c == '\t') {
            // A blank is added only after a character that is not one, which drops leading blanks
            // and leaves at most one at the end.
            if (!squeezed.empty() && squeezed.back() != ' ') squeezed += ' ';
        } else {
            squeezed += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    if (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
    std::string form;
    for (std::size_t r = 0; r < squeezed.size(); ++r) {
        // The neighbours are looked up in the squeezed text, not in the form being built, so both
        // spaces of "d . e" are dropped.
        const bool drop =
            squeezed[r] == ' ' && ((r > 0 && squeezed[r - 1] == '.') ||
                                   (r + 1 < squeezed.size() && squeezed[r + 1] == '.'));
        if (!drop) form += squeezed[r];
    }
    return form;
}

}  // namespace korva
