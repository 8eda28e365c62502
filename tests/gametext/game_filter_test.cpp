/*
 * Checks which games a filter keeps by reading one small text of games through the real reader and
 * comparing the first moves of those left. Small builders make the filters, using the option
 * parsers for dates and speeds; Read gives a filter to a GameReader and collects the moves kept
 * and the number left out. The later tests call the parsing and comparing functions directly,
 * without a reader, and pin error texts word for word. The expected lists rest on the order and
 * tags of the shared games, so a change to those games reaches many rows.
 */
#include "gametext/game_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/scripted_console.h"
#include "gametext/game_reader.h"
#include "gametext/line_source.h"

namespace korva::testing {
namespace {

// Games whose tags stand at the edges of the filters, each known by its one move.
const char* const kGames =
    "[White \"Magnus Carlsen\"]\n[Black \"Hikaru\"]\n[WhiteElo \"2850\"]\n[BlackElo \"2800\"]\n"
    "[UTCDate \"2024.03.15\"]\n[Date \"2024.03.15\"]\n[TimeControl \"180+2\"]\n\n1. a3 *\n\n"
    // Another case, blanks inside; a rating unknown; a date known to the year; no clock.
    "[White \"MAGNUS   CARLSEN\"]\n[Black \"x\"]\n[WhiteElo \"?\"]\n[BlackElo \"2000\"]\n"
    "[Date \"2024.??.??\"]\n[TimeControl \"-\"]\n\n1. a4 *\n\n"
    // Blanks around the name; no rating tags; a date known to the month; a clock unknown.
    "[White \"Hikaru\"]\n[Black \" magnus carlsen \"]\n[Date \"2024.03.??\"]\n"
    "[TimeControl \"?\"]\n\n1. b3 *\n\n"
    // UTCDate wins over Date; a base without increment.
    "[White \"A\"]\n[Black \"B\"]\n[WhiteElo \"1500\"]\n[BlackElo \"2500\"]\n"
    "[UTCDate \"2023.12.31\"]\n[Date \"2024.01.01\"]\n[TimeControl \"300\"]\n\n1. b4 *\n\n"
    "[WhiteElo \"2000\"]\n[BlackElo \"2000\"]\n[Date \"2024.02.29\"]\n[TimeControl \"15+0\"]\n\n"
    "1. c3 *\n\n"
    "[Date \"????.??.??\"]\n[TimeControl \"1/86400\"]\n\n1. c4 *\n\n"
    // Periods after a number of moves, and a date not of the tag's form.
    "[Date \"2024.3.15\"]\n[TimeControl \"40/7200:3600\"]\n\n1. d3 *\n\n"
    "[Date \"2025.01.01\"]\n[TimeControl \"fast\"]\n\n1. d4 *\n\n"
    "[TimeControl \"600+5\"]\n\n1. e3 *\n\n"
    // No tags at all.
    "1. e4 *\n\n"
    // From a set-up position: skipped before any filter looks at it.
    "[White \"Magnus Carlsen\"]\n[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n\n1. Kb2 *\n";
// Must change together with kGames: a row's filtered count is this number less the games it keeps,
// so three games kept means 10 - 3 = 7 filtered.
constexpr int kGamesRead = 10;  // the set-up game aside

// The result of one pass over kGames; moves holds one entry for each kept game, in file order.
struct Kept {
    bool any = false;
    std::vector<std::string> moves;
    int64_t filtered = 0;
};

Kept Read(const GameFilter& filter, int limit = kMaxGamesPerFile) {
    // The empty strings answer notices that wait for Enter. A pass that reaches its limit shows
    // one, and without an answer the end of input would end the program.
    ScriptedConsole console(std::vector<std::string>(20, ""));
    ConsoleBinding binding(console);
    GameReader reader;
    // Handed over by address and before ReadGames, so the filter has to outlive the reading; here
    // it belongs to the caller.
    reader.setFilter(&filter);
    LineSource file{std::string(kGames)};
    Kept kept;
    kept.any = reader.ReadGames(file, limit);
    // Records count from 1, and a move text is handed over once, so it is taken into a local
    // string.
    for (int i = 1; i <= reader.recordCount(); ++i) {
        std::string text = reader.ExtractMoveText(i);
        // The move text of "1. a3 *" is "a3 " with a blank at its end, so cutting at the first
        // blank leaves "a3".
        kept.moves.push_back(text.substr(0, text.find(' ')));
    }
    kept.filtered = reader.filteredCount();
    return kept;
}

// The name goes in as given, blanks and case included, so the rows also test how the filter brings
// it to a common form. Without a color, either side may match.
GameFilter Player(const char* name, std::optional<FilterColor> color = std::nullopt) {
    GameFilter f;
    f.player = name;
    f.color = color;
    return f;
}
// Both players' ratings must lie within the bounds: b4, with 1500 and 2500, fails a minimum of
// 2000 and also a maximum of 2000.
GameFilter Elo(std::optional<uint64_t> min, std::optional<uint64_t> max) {
    GameFilter f;
    f.minElo = min;
    f.maxElo = max;
    return f;
}
// A null leaves that side open. Other text must be a valid date, because the parsed value is taken
// without a check.
GameFilter Dates(const char* since, const char* until) {
    GameFilter f;
    if (since) f.since = ParseFilterDate(since, "--since").value();
    if (until) f.until = ParseFilterDate(until, "--until").value();
    return f;
}
// The names become a set of bits in one byte; the list must be valid here too.
GameFilter Speeds(const char* list) {
    GameFilter f;
    f.speeds = ParseSpeedList(list).value();
    return f;
}

TEST(GameFilter, EachFilterKeepsTheGamesAtItsEdges) {
    // Each condition removes something: since 2024 leaves a3, a4, b3, c3 and d4, the player then
    // leaves a3, a4 and b3, and blitz leaves a3 alone, as a4 is correspondence and b3 has no
    // readable clock.
    GameFilter combined = Dates("2024", nullptr);
    combined.player = " magnus carlsen";
    combined.speeds = ParseSpeedList("blitz").value();
    struct Case {
        const char* what;
        GameFilter filter;
        std::vector<std::string> kept;
    } cases[] = {
        {"no filter", GameFilter{}, {"a3", "a4", "b3", "b4", "c3", "c4", "d3", "d4", "e3", "e4"}},
        {"a player in any case, with blanks", Player("magnus carlsen"), {"a3", "a4", "b3"}},
        {"blanks around the name given", Player("  Magnus Carlsen  "), {"a3", "a4", "b3"}},
        {"with White", Player("Magnus Carlsen", FilterColor::kWhite), {"a3", "a4"}},
        {"with Black", Player("Magnus Carlsen", FilterColor::kBlack), {"b3"}},
        {"a player never seen", Player("Nobody"), {}},
        {"a minimum: '?' and missing ratings left out", Elo(2000, {}), {"a3", "c3"}},
        {"a maximum", Elo({}, 2000), {"c3"}},
        {"both, inclusive", Elo(1500, 2500), {"b4", "c3"}},
        {"since a month: a date known to the year only is left out",
         Dates("2024-03", nullptr),
         {"a3", "b3", "d4"}},
        {"since a day: a date known to the month only is left out",
         Dates("2024-03-15", nullptr),
         {"a3", "d4"}},
        {"until a year: UTCDate wins over Date", Dates(nullptr, "2023"), {"b4"}},
        {"one year", Dates("2024", "2024"), {"a3", "a4", "b3", "c3"}},
        {"one day, a leap day", Dates("2024-02-29", "2024-02-29"), {"c3"}},
        {"blitz: base and increment, base alone", Speeds("blitz"), {"a3", "b4"}},
        {"correspondence: '-' and moves/seconds", Speeds("correspondence"), {"a4", "c4"}},
        {"two speeds", Speeds("ultrabullet,rapid"), {"c3", "e3"}},
        {"every speed: unreadable clocks left out",
         Speeds("ultrabullet,bullet,blitz,rapid,classical,correspondence"),
         {"a3", "a4", "b4", "c3", "c4", "e3"}},
        {"all together", combined, {"a3"}},
    };
    for (const Case& c : cases) {
        const Kept kept = Read(c.filter);
        EXPECT_EQ(kept.moves, c.kept) << c.what;
        // The set-up game is skipped, not filtered; a file filtered to nothing still held games.
        EXPECT_EQ(kept.filtered, kGamesRead - static_cast<int64_t>(c.kept.size())) << c.what;
        EXPECT_TRUE(kept.any) << c.what;
    }
}

// The limit of a file counts the games kept only.
TEST(GameFilter, GamesLeftOutCountTowardNoLimit) {
    // If games left out counted, a3 and a4 would use up the limit of 2 and c4 would never be
    // reached.
    const Kept kept = Read(Speeds("correspondence"), 2);
    EXPECT_EQ(kept.moves, (std::vector<std::string>{"a4", "c4"}));
}

// The rows fit a length of base plus 40 times the increment: 120+9 gives 480, the first rapid
// value, and 60+2 gives 140, still bullet. Pairs such as 29 and 30 or 1499 and 1500 stand on both
// sides of a bound. The twenty-digit base is too large for 64 bits and must still come out as
// classical, not wrap round to a faster speed.
TEST(GameFilter, SpeedOfTimeControl) {
    struct Case {
        const char* value;
        // Empty when the value cannot be read as a clock; a speed filter leaves such a game out.
        std::optional<Speed> speed;
    } cases[] = {
        {"0", Speed::kUltrabullet},
        {"15+0", Speed::kUltrabullet},
        {"29", Speed::kUltrabullet},
        {"30", Speed::kBullet},
        {"0+1", Speed::kBullet},
        {"60+2", Speed::kBullet},
        {"179", Speed::kBullet},
        {"180", Speed::kBlitz},
        {"180+2", Speed::kBlitz},
        {"300", Speed::kBlitz},
        {"479", Speed::kBlitz},
        {"480", Speed::kRapid},
        {"120+9", Speed::kRapid},
        {"1499", Speed::kRapid},
        {"1500", Speed::kClassical},
        {"5400+30", Speed::kClassical},
        {"99999999999999999999+1", Speed::kClassical},
        {"-", Speed::kCorrespondence},
        {"1/86400", Speed::kCorrespondence},
        {"40/9000", Speed::kCorrespondence},
        {" 300 ", Speed::kBlitz},
        {"?", std::nullopt},
        {"", std::nullopt},
        {"40/7200:3600", std::nullopt},
        {"*180", std::nullopt},
        {"180+", std::nullopt},
        {"+2", std::nullopt},
        {"3 min", std::nullopt},
        {"-1", std::nullopt},
        {"1/", std::nullopt},
        {"180+2+1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SpeedOfTimeControl(c.value), c.speed) << c.value;
}

TEST(GameFilter, TagsAreReadFromTheHeaderAsTheFilterNeedsThem) {
    // Lines end in CR because the reader joins a game's lines that way. WhiteElo shares a line
    // with Black, and the unclosed Broken tag must not hide the TimeControl on the next line.
    const std::string header =
        "[White \"A \\\"the\\\" B\"]\r[White \"second\"]\r[Black \"C\\\\D\"] [WhiteElo \" 2100 "
        "\"]\r"
        "[Broken \"no end\r[TimeControl \"60\"]\r";
    // A player condition alone asks for the two names and nothing else.
    GameFilter players = Player("x");
    FilterTags tags = ReadFilterTags(players, header);
    EXPECT_EQ(tags.white, "A \"the\" B");  // escapes undone, the first White counts
    EXPECT_EQ(tags.black, "C\\D");
    EXPECT_FALSE(tags.whiteElo);  // not asked for
    EXPECT_FALSE(tags.timeControl);
    GameFilter all = Player("x");
    all.minElo = 1;
    // A single bit is enough to ask for the clock, whichever speed it stands for.
    all.speeds = 1;
    tags = ReadFilterTags(all, header);
    EXPECT_EQ(tags.whiteElo, "2100");
    EXPECT_EQ(tags.timeControl, "60");
    // Asked for through minElo, but the header holds no such tag; the result looks the same as for
    // a tag not asked for.
    EXPECT_FALSE(tags.blackElo);
}

TEST(GameFilter, ValuesAndTheirUsageErrors) {
    EXPECT_EQ(ParseFilterDate("2024", "--since").value().parts, 1);
    EXPECT_EQ(ParseFilterDate("2024-03", "--since").value().month, 3);
    EXPECT_EQ(ParseFilterDate("2024-02-29", "--until").value().day, 29);
    // Besides the form, the calendar is checked: 2024-02-29 passes above, while 2023-02-29 fails
    // because 2023 is not a leap year.
    for (const char* bad : {"24", "2024-3", "2024-13", "2024-00", "2023-02-29", "2024-04-31",
                            "2024.03.01", "2024-03-01x", "", "abcd", "2024-03-1"}) {
        Result<FilterDate, std::string> date = ParseFilterDate(bad, "--since");
        ASSERT_FALSE(date.ok()) << bad;
        EXPECT_EQ(date.error(), "invalid value '" + std::string(bad) +
                                    "' for --since (YYYY, YYYY-MM or YYYY-MM-DD)");
    }
    // A name given twice sets the same bit again, so three names give two bits.
    EXPECT_EQ(ParseSpeedList("blitz,bullet,blitz").value(), 0b110);
    // Names must match exactly, without capitals or blanks, and a comma needs a name on both
    // sides.
    for (const char* bad : {"", "fast", "blitz,", ",blitz", "Blitz", "blitz, rapid"}) {
        Result<uint8_t, std::string> speeds = ParseSpeedList(bad);
        ASSERT_FALSE(speeds.ok()) << bad;
        EXPECT_EQ(speeds.error(), "invalid value '" + std::string(bad) +
                                      "' for --speed (a comma-separated list of ultrabullet, "
                                      "bullet, blitz, rapid, classical, correspondence)");
    }
    // Zero is a rating like any other, while 100000 is one past the largest.
    EXPECT_EQ(ParseFilterElo("0", "--min-elo").value(), 0u);
    EXPECT_FALSE(ParseFilterElo("-5", "--min-elo").ok());
    EXPECT_FALSE(ParseFilterElo("100000", "--max-elo").ok());
    EXPECT_EQ(ParseFilterElo("x", "--max-elo").error(),
              "invalid value 'x' for --max-elo (a rating from 0 to 99999)");
    EXPECT_EQ(ParseFilterColor("black").value(), FilterColor::kBlack);
    EXPECT_EQ(ParseFilterColor("Black").error(),
              "invalid value 'Black' for --color (white or black)");

    // The reason is empty when the conditions can stand together.
    struct Combination {
        GameFilter filter;
        std::optional<std::string> reason;
    } combinations[] = {
        {Player("x", FilterColor::kWhite), std::nullopt},
        {[] {
             // Built by hand, since Player cannot set a color without also setting a name.
             GameFilter f;
             f.color = FilterColor::kBlack;
             return f;
         }(),
         "--color needs --player"},
        {Elo(2000, 2000), std::nullopt},
        {Elo(2001, 2000), "--min-elo is above --max-elo"},
        {Dates("2024-03", "2024"), std::nullopt},
        {Dates("2024", "2024-01-01"), std::nullopt},
        {Dates("2024-03-02", "2024-03-01"), "--since is after --until"},
        {Dates("2025", "2024-12"), "--since is after --until"},
    };
    // Dates of different precision may overlap: since 2024-03 until 2024 is accepted, because a
    // year as the upper bound runs through its December.
    for (const Combination& c : combinations) EXPECT_EQ(CheckGameFilter(c.filter), c.reason);
}

TEST(GameFilter, NamesAreComparedInTheReadersForm) {
    // The tab becomes a blank, the outer blanks go, and ". " shrinks to "." as in the reader's own
    // text, where "1. e4" becomes "1.e4"; otherwise a name typed with blanks after its initials
    // would not match its tag.
    EXPECT_EQ(FilterNameForm("  Kasparov,\tG. K.  "), "kasparov, g.k.");
    // Both sides become "g.k.kasparov", as the blank after the last period goes too.
    EXPECT_EQ(FilterNameForm("G.K.  Kasparov"), FilterNameForm("g. k. kasparov"));
    EXPECT_EQ(FilterNameForm("\xC9mile"), "\xC9mile");  // only ASCII letters change case
}

}  // namespace
}  // namespace korva::testing
