#include "run/stop_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/report_test_support.h"
#include "run/run_test_support.h"

namespace korva::test {
namespace {

// Keys of the key line 1.e4 c5 2.Nf3 d6 3.d4: 101 after e4, 102 after c5, 103 after Nf3, 104
// after d6, 105 after d4. Departures: 1...e5 gives 201, 2...e6 301, 2...Nc6 302, 3.c3 401.
// The games in indexing order; game 8 never matched, game 7 followed the whole line, game 4
// left it with White's move, game 9 reached the line by another order of moves.
void AddWorkedExampleGames(RunResult& run) {
    SetEntries(run, {{"e4 c5 Nf3 Nc6 Bb5 ", 1, 1, 3, {101, 102, 103, 302, 303}},
                     {"e4 e5 Nf3 ", 1, 1, 1, {101, 201, 202}},
                     {"e4 c5 Nf3 e6 d4 ", 1, 1, 3, {101, 102, 103, 301, 304}},
                     {"e4 c5 Nf3 d6 c3 ", 1, 1, 4, {101, 102, 103, 104, 401}},
                     {"e4 c5 Nf3 Nc6 ", 1, 1, 3, {101, 102, 103, 302}},
                     {"e4 e5 ", 1, 1, 1, {101, 201}},
                     {"e4 c5 Nf3 d6 d4 Nf6 ", 1, 1, 5, {101, 102, 103, 104, 105}},
                     {"d4 d5 Nf3 ", 1, 1, 0, {501, 502, 503}},
                     {"Nf3 c5 e4 Nc6 ", 1, 1, 3, {601, 602, 103, 302}},
                     {"e4 c5 Nf3 Nc6 d4 ", 1, 1, 3, {101, 102, 103, 302, 305}},
                     {"e4 e5 Nc3 ", 1, 1, 1, {101, 201, 203}},
                     {"e4 c5 Nf3 e6 ", 1, 1, 3, {101, 102, 103, 301}},
                     {"e4 c5 Nf3 Nc6 ", 1, 1, 3, {101, 102, 103, 302}}});
}

std::vector<std::string> LineTexts(const StopSummary& summary) {
    std::vector<std::string> texts;
    for (const SummaryLine& line : summary.lines) texts.push_back(line.lineText);
    return texts;
}

std::vector<StopRecord> Records(const RunResult& run, Perspective perspective = kPerspectiveWhite) {
    Result<std::vector<StopRecord>, std::string> records =
        BuildStopRecords(run.games, run.matches, perspective, Limits::Classic());
    EXPECT_TRUE(records.ok()) << records.error();
    return records.ok() ? records.value() : std::vector<StopRecord>{};
}

// Takes the records by value, so the caller's list stays as it was and can be extended and
// summarized again.
StopSummary Summarize(std::vector<StopRecord> records) {
    Result<StopSummary, std::string> summary = BuildStopSummary(std::move(records));
    EXPECT_TRUE(summary.ok()) << summary.error();
    return summary.ok() ? summary.value() : StopSummary{};
}

TEST(StopSummary, WorkedExample) {
    RunResult run;
    AddWorkedExampleGames(run);
    std::vector<StopRecord> records = Records(run, kPerspectiveWhite);
    ASSERT_EQ(records.size(), 10u);
    const StopRecord& first = records[0];
    EXPECT_EQ(first.depth, 3);
    EXPECT_EQ(first.keyAtDepth, 103);
    EXPECT_EQ(first.keyAfterDeparture, 302);
    EXPECT_EQ(first.departureMove, "Nc6");

    const StopSummary summary = Summarize(records);
    EXPECT_EQ(summary.records.size(), 10u);
    EXPECT_EQ(LineTexts(summary),
              (std::vector<std::string>{"a - 1...e5 {3}", "b - 2...Nc6 {5}, e6 {2}"}));
    ASSERT_EQ(summary.lines.size(), 2u);
    EXPECT_EQ(summary.lines[0].depth, 1);
    EXPECT_EQ(summary.lines[0].keyAtDepth, 101);
    EXPECT_EQ(summary.lines[1].depth, 3);
    EXPECT_EQ(summary.lines[1].keyAtDepth, 103);
}

TEST(StopSummary, PerspectiveChoosesTheSideThatLeft) {
    struct Case {
        Perspective perspective;
        std::size_t records;
        std::vector<std::string> lines;
    } cases[] = {
        {kPerspectiveWhite, 10, {"a - 1...e5 {3}", "b - 2...Nc6 {5}, e6 {2}"}},
        {kPerspectiveBlack, 1, {"a - 3.c3 {1}"}},
        {kPerspectiveBoth, 11, {"a - 1...e5 {3}", "b - 2...Nc6 {5}, e6 {2}", "c - 3.c3 {1}"}},
    };
    for (const Case& c : cases) {
        RunResult run;
        AddWorkedExampleGames(run);
        std::vector<StopRecord> records = Records(run, c.perspective);
        EXPECT_EQ(records.size(), c.records);
        EXPECT_EQ(LineTexts(Summarize(records)), c.lines) << int{c.perspective};
    }
}

TEST(StopSummary, NoRecordsNoSummary) {
    RunResult run;
    SetEntries(run, {{"e4 c5 ", 1, 1, 2, {101, 102}}});
    EXPECT_TRUE(Records(run).empty());
    EXPECT_TRUE(Summarize({}).lines.empty());
}

// The departing move is the token of the next halfmove as the replay played it: en-passant
// remarks are no halfmoves, and tokens are cut to 8 characters.
TEST(StopSummary, DepartureIsTheTokenOfTheNextHalfmove) {
    struct Case {
        std::string moveText;
        int32_t depth;
        std::string departure;
    } cases[] = {
        {"e4 d5 e5 f5 exf6 ep Nf6 ", 5, "Nf6"},
        {"e4 d5 e5 f5 exf6 e.p. Nf6 ", 5, "Nf6"},
        {"e4 Qxe4+!!?! ", 1, "Qxe4+!!?"},
        {"ep e4 e5 ", 1, "e5"},
    };
    for (const Case& c : cases) {
        RunResult run;
        SetEntries(run, {{c.moveText, 1, 1, c.depth, {1, 2, 3, 4, 5, 6}}});
        std::vector<StopRecord> records = Records(run);
        ASSERT_EQ(records.size(), 1u) << c.moveText;
        EXPECT_EQ(records[0].departureMove, c.departure) << c.moveText;
    }
}

// Records with the same three keys are one departure, whatever their texts: the slot shows
// the text of the record the sort put first.
TEST(StopSummary, SameKeysCountAsOneDepartureWithTheFirstSortedText) {
    // The sort does not keep equal records in their original order: of two the second comes first,
    // of three the middle one. Another sorting method would leave the counts alone but could
    // change the text shown.
    struct Case {
        std::vector<std::string> texts;  // in the records' original order
        std::string line;
    } cases[] = {
        {{"Ne2", "Nge2"}, "a - 2.Nge2 {2}"},
        {{"Nge2", "Ne2", "Nge2"}, "a - 2.Ne2 {3}"},
    };
    for (const Case& c : cases) {
        std::vector<StopRecord> records;
        for (const std::string& text : c.texts) records.push_back({2, 10, 20, text});
        EXPECT_EQ(LineTexts(Summarize(records)), std::vector<std::string>{c.line});
    }
}

// The records are given out of order on purpose, since summarizing sorts them before the walk. In
// the equal counts case the sort by key meets e5 (10), d5 (20), c5 (30); ordering by count then
// moves e5 to the end and keeps d5 ahead of c5. The two cases about the last record check that
// what it opens or adds still reaches the text.
TEST(StopSummary, WalkOpensLinesAndFillsSlots) {
    struct Case {
        const char* what;
        std::vector<StopRecord> records;
        std::vector<std::string> lines;
    } cases[] = {
        {"one record", {{1, 5, 6, "e5"}}, {"a - 1...e5 {1}"}},
        {"the last record adds a slot",
         {{2, 7, 9, "d4"}, {2, 7, 8, "Nc3"}},
         {"a - 2.Nc3 {1}, d4 {1}"}},
        {"the last record opens a line",
         {{3, 7, 9, "d5"}, {2, 7, 8, "Nc3"}},
         {"a - 2.Nc3 {1}", "b - 2...d5 {1}"}},
        {"equal counts keep the order they were met in",
         {{1, 5, 30, "c5"}, {1, 5, 20, "d5"}, {1, 5, 10, "e5"}, {1, 5, 30, "c5"}, {1, 5, 20, "d5"}},
         {"a - 1...d5 {2}, c5 {2}, e5 {1}"}},
        {"a position is its depth and key together",
         {{4, 5, 1, "Nf3"}, {2, 5, 1, "Nf3"}, {2, 6, 1, "Nf3"}, {2, 5, 2, "Nc3"}},
         {"a - 2.Nf3 {1}, Nc3 {1}", "b - 2.Nf3 {1}", "c - 3.Nf3 {1}"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineTexts(Summarize(c.records)), c.lines) << c.what;
    }
}

// Records of equal keys are told apart by their boards: a position's records stay together,
// ordered by the board left from before the key after the departure, and the boards order as
// their 192-byte images do (square by square, kind before side), not as they are packed.
TEST(StopSummary, BoardsTellApartRecordsOfEqualKeys) {
    auto board = [](uint8_t firstSquare) {
        PackedBoard packed{};
        packed[0] = firstSquare;  // the low nibble is square a1
        return packed;
    };
    const PackedBoard whiteKnight = board(kKnight);
    const PackedBoard blackPawn = board(kPawn | 8);
    struct Case {
        const char* what;
        std::vector<StopRecord> records;
        std::vector<std::string> lines;
    } cases[] = {
        {"one key, two boards left from: two lines, the board before the key after",
         {{2, 7, 1, "Nc3", whiteKnight, whiteKnight}, {2, 7, 9, "d4", blackPawn, whiteKnight}},
         {"a - 2.d4 {1}", "b - 2.Nc3 {1}"}},
        {"one board left from, one key after, two boards after: two departures",
         {{2, 7, 1, "Nc3", whiteKnight, whiteKnight},
          {2, 7, 1, "d4", whiteKnight, blackPawn},
          {2, 7, 1, "d4", whiteKnight, blackPawn}},
         {"a - 2.d4 {2}, Nc3 {1}"}},
        {"equal boards: one departure",
         {{2, 7, 1, "Nc3", whiteKnight, blackPawn}, {2, 7, 1, "Nc3", whiteKnight, blackPawn}},
         {"a - 2.Nc3 {2}"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineTexts(Summarize(c.records)), c.lines) << c.what;
    }
}

// A position left by more than 20 different moves keeps them all; the text is built within
// 255 characters and then loses its final two.
TEST(StopSummary, ManyDeparturesAreCutAt255) {
    std::vector<StopRecord> records;
    for (uint16_t k = 1; k <= 30; ++k) {
        // Padding to two digits gives each departure the same width, nine characters with its
        // count and separator, so the point of the cut can be worked out.
        std::string move = (k < 10 ? "d0" : "d") + std::to_string(k);
        records.push_back({1, 5, k, move});
    }
    const StopSummary summary = Summarize(records);
    ASSERT_EQ(summary.lines.size(), 1u);
    EXPECT_EQ(summary.lines[0].slots.size(), 30u);
    // "a - 1..." and 27 departures of nine characters make 251; the 28th fits as "d28 ".
    std::string expected = "a - 1...";
    for (int k = 1; k <= 27; ++k) expected += (k < 10 ? "d0" : "d") + std::to_string(k) + " {1}, ";
    // The two characters dropped at the end are normally the separator after the last departure.
    // Here they are the "8 " of "d28 ", which leaves "d2".
    expected += "d2";
    EXPECT_EQ(summary.lines[0].lineText, expected);
}

TEST(StopSummary, ManyDeparturesWholeWithoutLimits) {
    std::vector<StopRecord> records;
    std::string expected = "a - 1...";
    for (uint16_t k = 1; k <= 40; ++k) {
        const std::string move = "d" + std::to_string(k + 10);
        records.push_back({1, 5, k, move});
        expected += move + " {1}" + (k < 40 ? ", " : "");
    }
    Result<StopSummary, std::string> summary = BuildStopSummary(records, SummaryTexts::kWhole);
    ASSERT_TRUE(summary.ok());
    ASSERT_EQ(summary.value().lines.size(), 1u);
    EXPECT_EQ(summary.value().lines[0].lineText, expected);
    EXPECT_GT(expected.size(), 255u);
}

// Lines 1 to 61 take one character, the lines after them two (then three) over the same 61.
TEST(StopSummary, LabelsPastTheSixtyFirstLineTakeMoreCharacters) {
    std::vector<StopRecord> records;
    for (uint16_t key = 1; key <= 130; ++key) records.push_back({1, key, 0, "e5"});
    const StopSummary summary = Summarize(records);
    ASSERT_EQ(summary.lines.size(), 130u);
    std::string labels;
    for (std::size_t j = 0; j < 61; ++j) labels += summary.lines[j].lineText[0];
    EXPECT_EQ(labels, "abcdefghijklmnopqrstuvwxyz123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(summary.lines[26].lineText, "1 - 1...e5 {1}");
    EXPECT_EQ(summary.lines[61].lineText, "aa - 1...e5 {1}");
    EXPECT_EQ(summary.lines[129].lineText, "bh - 1...e5 {1}");

    struct Case {
        int64_t n;
        const char* label;
    } cases[] = {{1, "a"},      {26, "z"},     {27, "1"},       {61, "Z"},
                 {62, "aa"},    {87, "az"},    {88, "a1"},      {96, "a9"},
                 {97, "aA"},    {122, "aZ"},   {123, "ba"},     {3782, "ZZ"},
                 {3783, "aaa"}, {3784, "aab"}, {230763, "ZZZ"}, {230764, "aaaa"}};
    for (const Case& c : cases) EXPECT_EQ(SummaryLineLabel(c.n), c.label) << c.n;
}

// The key line's lines are marked after their label, however long it is.
TEST(StopSummary, MarkingFollowsTheLabel) {
    std::vector<StopRecord> records;
    for (uint16_t key = 1; key <= 62; ++key) records.push_back({1, key, 0, "e5"});
    RunResult run;
    SetEntries(run, {{"e4 e5 ", 1, 1, 1, {62, 5}}}, 1);
    const StopSummary summary = MarkKeyLineSummary(Summarize(records), run.games, run.variations);
    EXPECT_EQ(summary.lines[61].lineText, "aa * 1...e5 {1}");
    EXPECT_EQ(summary.lines[0].lineText, "a - 1...e5 {1}");
}

TEST(StopRecords, OneForEveryGameOfAFullTable) {
    // Every game of a full table leaves the line: a record each, and one summary line.
    RunResult run;
    for (int i = 0; i < Limits::Classic().games; ++i) AddEntry(run, {"e4 e5 ", 1, 1, 1, {1, 2}});
    std::vector<StopRecord> records = Records(run);
    EXPECT_EQ(records.size(), 8000u);
    EXPECT_EQ(LineTexts(Summarize(records)), std::vector<std::string>{"a - 1...e5 {8000}"});
}

// Odd halfmoves are White's and take one period, even ones are Black's and take three. Halfmoves 5
// and 6 are both move 3, and halfmove 99 is White's 50th move.
TEST(HalfmoveNumberText, PeriodsTellTheSide) {
    struct Case {
        int m;
        const char* text;
    } cases[] = {{1, "1."}, {2, "1..."}, {5, "3."}, {6, "3..."}, {20, "10..."}, {99, "50."}};
    for (const Case& c : cases) EXPECT_EQ(HalfmoveNumberText(c.m), c.text) << c.m;
}

// On a pool the records and the summary are those of one thread, equal records in the same
// order, over more games than a chunk of the pool's work holds.
TEST(StopSummary, OnAPoolAsOnOneThread) {
    korva::testing::RunBench run;
    run.limits = Limits::None();
    run.keyLine("e4 c5 Nf3 d6 ");
    const std::vector<std::string> orders = {
        "e4 c5 Nf3 d6 d4 ", "Nf3 c5 e4 d6 d4 ", "e4 c5 Nf3 Nc6 d4 ",  "e4 c5 Nf3 e6 ",
        "e4 c5 Nc3 d6 ",    "e4 e5 ",           "e4 c5 Nf3 d6 Bb5+ ", "Nf3 c5 e4 Nc6 "};
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < 20000; ++i)
        texts.push_back(orders[(i * 5 + i / 7) % orders.size()]);
    run.add(texts);
    ASSERT_EQ(run.games.count(), 20000);
    WorkerPool pool(4);
    const Matches matches =
        MatchHalfmoves(run.key, run.games, run.position, run.notices, kMatchImageBudget, &pool);
    for (Perspective p : {kPerspectiveWhite, kPerspectiveBlack, kPerspectiveBoth}) {
        auto one = BuildStopRecords(run.games, matches, p, run.limits);
        auto many = BuildStopRecords(run.games, matches, p, run.limits, &pool);
        ASSERT_TRUE(one.ok() && many.ok());
        auto oneSummary = BuildStopSummary(std::move(one.value()));
        auto manySummary = BuildStopSummary(std::move(many.value()), SummaryTexts::kCut, &pool);
        ASSERT_TRUE(oneSummary.ok() && manySummary.ok());
        const StopSummary& a = oneSummary.value();
        const StopSummary& b = manySummary.value();
        ASSERT_EQ(a.records.size(), b.records.size());
        EXPECT_GT(a.records.size(), 1000u);
        for (std::size_t k = 0; k < a.records.size(); ++k) {
            EXPECT_EQ(a.records[k].game, b.records[k].game) << k;
            EXPECT_EQ(a.records[k].departureMove, b.records[k].departureMove) << k;
        }
        ASSERT_EQ(a.lines.size(), b.lines.size());
        for (std::size_t k = 0; k < a.lines.size(); ++k) {
            EXPECT_EQ(a.lines[k].lineText, b.lines[k].lineText) << k;
        }
    }
    // The limit on records is met in the games' order.
    Limits few = Limits::None();
    few.games = 10;
    auto refused = BuildStopRecords(run.games, matches, kPerspectiveBoth, few, &pool);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Remote alt stop moves exceed max");
}

}  // namespace
}  // namespace korva::test
