#include "run/result_positions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chess/fen.h"
#include "run/matching.h"
#include "run/run_test_support.h"
#include "run/stop_summary.h"
#include "run/variation_table.h"

namespace korva {
namespace {

// The key line 1.e4 e5 2.Nf3 Nc6 over six games: one follows it, one transposes into it
// (1.Nf3 Nc6 2.e4 e5), three leave it with 2...Nf6 (drawn, won by Black) or 2...d6 (won by
// White), one leaves after 1.e4 with 1...c5 (result unknown).
class ResultOfARun : public ::testing::Test {
  protected:
    void SetUp() override {
        bench.keyLine("e4 e5 Nf3 Nc6 ");
        bench.index(
            "1. e4 e5 2. Nf3 Nc6 3. Bb5 1-0\n"
            "1. Nf3 Nc6 2. e4 e5 0-1\n"
            "1. e4 e5 2. Nf3 Nf6 1/2-1/2\n"
            "1. e4 e5 2. Nf3 d6 1-0\n"
            "1. e4 c5 *\n"
            "1. e4 e5 2. Nf3 Nf6 0-1\n");
        ASSERT_EQ(bench.games.count(), 6);
        matches = MatchHalfmoves(bench.key, bench.games, bench.position, bench.notices);
    }
    testing::RunBench bench;
    Matches matches;
};

// Each position of the line counts the games that stood there after exactly that many
// halfmoves: the transposed game only at its end, the Sicilian only after 1.e4.
TEST_F(ResultOfARun, KeyLinePositionsCountTheGamesThatStoodThere) {
    const std::vector<KeyLinePosition> line =
        CountKeyLinePositions(bench.key, bench.games, bench.position);
    ASSERT_EQ(line.size(), 5u);
    std::vector<int64_t> games;
    for (const KeyLinePosition& p : line) games.push_back(p.games);
    EXPECT_EQ(games, (std::vector<int64_t>{6, 5, 4, 4, 2}));
    EXPECT_EQ(line[0].fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(line[4].fen, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3");
    for (std::size_t h = 0; h < line.size(); ++h) EXPECT_EQ(line[h].halfmove, static_cast<int>(h));
}

// The departures carry the results of the games that left by them, the variations those of
// every game accounted to them; the summary lines name the positions left from.
TEST_F(ResultOfARun, ResultsFollowTheDeparturesAndTheVariations) {
    auto records = BuildStopRecords(bench.games, matches, kPerspectiveBoth, bench.limits);
    ASSERT_TRUE(records.ok());
    auto summary = BuildStopSummary(std::move(records.value()));
    ASSERT_TRUE(summary.ok());
    const StopSummary& s = summary.value();
    ASSERT_EQ(s.lines.size(), 2u);
    EXPECT_EQ(s.lines[0].lineText, "a - 1...c5 {1}");
    EXPECT_EQ(s.lines[0].slots[0].results, (ResultCounts{0, 0, 0, 1}));
    EXPECT_EQ(s.lines[1].lineText, "b - 2...Nf6 {2}, d6 {1}");
    EXPECT_EQ(s.lines[1].slots[0].results, (ResultCounts{0, 1, 1, 0}));
    EXPECT_EQ(s.lines[1].slots[1].results, (ResultCounts{1, 0, 0, 0}));

    const std::vector<std::string> fens = SummaryLineFens(s, bench.games, bench.position);
    ASSERT_EQ(fens.size(), 2u);
    EXPECT_EQ(fens[0], "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(fens[1], "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 0 2");

    const Variations built = BuildVariations(bench.key, bench.games, matches);
    std::vector<std::pair<std::string, ResultCounts>> variations;
    for (const Variation& v : built.entries) variations.emplace_back(v.moves, v.results);
    ASSERT_EQ(variations.size(), 2u);
    EXPECT_EQ(variations[0].first, "Nf3 Nc6 e4 e5 ");
    EXPECT_EQ(variations[0].second, (ResultCounts{0, 0, 1, 0}));
    EXPECT_EQ(variations[1].first, "e4 e5 Nf3 Nc6 ");
    EXPECT_EQ(variations[1].second, (ResultCounts{2, 1, 1, 1}));
}

}  // namespace
}  // namespace korva
