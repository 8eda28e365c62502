#include "run/matching.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "run/matching_inconsistency.h"
#include "run/run_test_support.h"

namespace korva {
namespace {

using testing::RunBench;

// The board (marks cleared) after the whole move text.
BoardImage BoardAfter(Position& position, const std::string& moveText) {
    uint16_t key = 0;
    BoardImage image;
    int halfmoves = 0;
    for (char c : moveText) halfmoves += c == ' ';
    EXPECT_TRUE(ReplayToHalfmove(ReplayWants::Both, halfmoves, moveText, position, key, image));
    return image;
}

std::vector<BoardImage> Targets(const HalfmoveMatching& matching) {
    std::vector<BoardImage> images;
    for (const PositionSnapshot& s : matching.targets()) images.push_back(s.image);
    return images;
}

// The games of the worked example: key line e4 e5 Nf3 Nc6.
void WorkedExample(RunBench& run) {
    run.keyLine("e4 e5 Nf3 Nc6 ");
    run.add({
        "e4 e5 Nf3 Nc6 Bb5 ",  // G1
        "Nf3 Nc6 e4 e5 Bc4 ",  // G2
        "e4 e5 Nf3 d6 d4 ",    // G3
        "e4 c5 Nf3 ",          // G4
        "d4 d5 ",              // G5
    });
    ASSERT_EQ(run.failure.text, "");
}

// Both ways to the boards of the earlier halfmoves: the images kept by the replay that
// confirmed a match, and replays of every game (no room for kept images).
class WorkedExampleTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        WorkedExample(run);
        if (!GetParam()) budget = 0;
    }
    RunBench run;
    std::size_t budget = kMatchImageBudget;
};

TEST_P(WorkedExampleTest, TargetsAndMatchesHalfmoveByHalfmove) {
    Position& position = run.position;
    HalfmoveMatching matching(run.key, run.games, position, budget);
    using Games = std::vector<int64_t>;
    EXPECT_EQ(Targets(matching), (std::vector<BoardImage>{run.key.finalPosition.image}));
    EXPECT_EQ(matching.matchAt(4), (Games{1, 2}));

    matching.collectTargets(3);
    EXPECT_EQ(Targets(matching), (std::vector<BoardImage>{BoardAfter(position, "e4 e5 Nf3 "),
                                                          BoardAfter(position, "Nf3 Nc6 e4 ")}));
    EXPECT_EQ(matching.matchAt(3), (Games{3}));

    matching.collectTargets(2);
    // G3's position after two halfmoves equals G1's: one target.
    EXPECT_EQ(Targets(matching), (std::vector<BoardImage>{BoardAfter(position, "e4 e5 "),
                                                          BoardAfter(position, "Nf3 Nc6 ")}));
    EXPECT_EQ(matching.matchAt(2), (Games{}));

    matching.collectTargets(1);
    EXPECT_EQ(Targets(matching),
              (std::vector<BoardImage>{BoardAfter(position, "e4 "), BoardAfter(position, "Nf3 ")}));
    EXPECT_EQ(matching.matchAt(1), (Games{4}));

    EXPECT_EQ(matching.matches().depths, (std::vector<int32_t>{4, 4, 3, 1, 0}));
}

TEST_P(WorkedExampleTest, MatchHalfmovesRunsTheWholeLoop) {
    run.console.clearOutput();
    const Matches matches = MatchHalfmoves(run.key, run.games, run.position, run.notices, budget);
    EXPECT_EQ(run.console.output(),
              " Working on Halfmove 4\n Working on Halfmove 3\n Working on Halfmove 2\n"
              " Working on Halfmove 1\n");
    EXPECT_EQ(matches.depths, (std::vector<int32_t>{4, 4, 3, 1, 0}));
    std::vector<bool> matched;
    for (int64_t j = 1; j <= 5; ++j) matched.push_back(matches.matched(j));
    EXPECT_EQ(matched, (std::vector<bool>{true, true, true, true, false}));
}

INSTANTIATE_TEST_SUITE_P(KeptImagesAndReplays, WorkedExampleTest, ::testing::Bool());

std::vector<int32_t> MatchDepths(const std::string& keyLine, const std::vector<std::string>& games,
                                 std::string* console = nullptr) {
    RunBench run;
    run.keyLine(keyLine);
    run.add(games);
    EXPECT_EQ(run.failure.text, "");
    run.console.clearOutput();
    const Matches matches = MatchHalfmoves(run.key, run.games, run.position, run.notices);
    if (console) *console = run.console.output();
    return matches.depths;
}

TEST(MatchHalfmoves, KeyLineOfOneHalfmove) {
    std::string console;
    EXPECT_EQ(MatchDepths("e4 ", {"e4 e5 ", "d4 ", "e4 c5 Nf3 "}, &console),
              (std::vector<int32_t>{1, 0, 1}));
    EXPECT_EQ(console, " Working on Halfmove 1\n");
}

TEST(MatchHalfmoves, PositionsAfterTheSameNumberOfHalfmoves) {
    // The key line's own game matches; a game one tempo late (e3 and e4) reaches the final
    // board after five halfmoves, not four, and never meets a target.
    EXPECT_EQ(MatchDepths("e4 e5 Nf3 Nc6 ",
                          {"e4 e5 Nf3 Nc6 ", "e3 e5 e4 Nc6 Nf3 Nf6 ", "e4 e5 Nf3 Nf6 "}),
              (std::vector<int32_t>{4, 0, 3}));
}

TEST(MatchHalfmoves, KeyLineEndingWithADoubleStep) {
    // The final position carries a passed-over mark (d6); images are compared with marks
    // cleared on both sides.
    EXPECT_EQ(MatchDepths("d4 d5 ", {"d4 d5 c4 ", "d4 d6 "}), (std::vector<int32_t>{2, 1}));
}

// On a pool the matching finds what it finds on one thread: the same targets halfmove by
// halfmove, the same matches in the same order and the same depths, over more games than a
// chunk of the pool's work holds, with the kept boards running out at any game.
TEST(HalfmoveMatching, OnAPoolAsOnOneThread) {
    const std::vector<std::string> orders = {"e4 c5 Nf3 d6 d4 ",
                                             "Nf3 c5 e4 d6 d4 ",
                                             "e4 d6 Nf3 c5 d4 ",
                                             "Nf3 d6 e4 c5 Nc3 ",
                                             "e4 c5 Nf3 Nc6 ",
                                             "e4 c5 d4 ",
                                             "d4 d5 ",
                                             "e4 c5 Nc3 d6 Nf3 ",
                                             "Nc3 c5 e4 d6 ",
                                             "e4 ",
                                             "c4 c5 "};
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < 9000; ++i)
        texts.push_back(orders[(i * 7 + i / 13) % orders.size()]);
    RunBench run;
    run.limits = Limits::None();
    run.keyLine("e4 c5 Nf3 d6 ");
    run.add(texts);
    ASSERT_EQ(run.games.count(), 9000);
    WorkerPool pool(4);
    for (std::size_t budget : {std::size_t{0}, std::size_t{40000}, kMatchImageBudget}) {
        Position other;
        HalfmoveMatching one(run.key, run.games, run.position, budget);
        HalfmoveMatching many(run.key, run.games, other, budget, &pool);
        for (int32_t h = 4; h >= 1; --h) {
            EXPECT_EQ(many.matchAt(h), one.matchAt(h)) << budget << " " << h;
            if (h == 1) break;
            one.collectTargets(h - 1);
            many.collectTargets(h - 1);
            EXPECT_EQ(Targets(many), Targets(one)) << budget << " " << h;
        }
        EXPECT_EQ(many.matches().depths, one.matches().depths) << budget;
    }
    // Matches at every depth.
    const Matches matches =
        MatchHalfmoves(run.key, run.games, run.position, run.notices, kMatchImageBudget, &pool);
    std::set<int32_t> depths(matches.depths.begin(), matches.depths.end());
    EXPECT_EQ(depths, (std::set<int32_t>{0, 1, 2, 3, 4}));
}

// An inconsistency found on a worker ends the matching on the calling thread.
TEST(HalfmoveMatching, AnInconsistencyOnAWorkerReachesTheCaller) {
    RunBench run;
    run.limits = Limits::None();
    run.keyLine("e4 e5 ");
    run.add(std::vector<std::string>(5000, "e4 e5 "));
    GameTable table;
    for (int64_t n = 1; n <= run.games.count(); ++n) {
        const GameView game = run.games.game(n);
        table.add(n == 4500 ? std::string_view("e4 Zz5 ") : game.moveText,
                  {game.keys, static_cast<std::size_t>(game.halfmoves)});
    }
    run.games.games = std::move(table);
    WorkerPool pool(3);
    try {
        MatchHalfmoves(run.key, run.games, run.position, run.notices, kMatchImageBudget, &pool);
        ADD_FAILURE() << "no inconsistency";
    } catch (const MatchingInconsistency& e) {
        EXPECT_STREQ(e.what(), "Logic 7021");
    }
}

// Gives the only game of the table another text, with the keys it was indexed with.
void SetFirstText(IndexedGames& games, const std::string& text) {
    const GameView game = games.game(1);
    GameEntry entry;
    entry.moveText = text;
    entry.halfmoves = game.halfmoves;
    entry.positionKeys.assign(1, 0);
    entry.positionKeys.insert(entry.positionKeys.end(), game.keys, game.keys + game.halfmoves);
    GameTable table;
    table.add(entry.moveText, std::span<const uint16_t>(entry.positionKeys).subspan(1),
              entry.remarkLikeMoves);
    games.games = std::move(table);
}

TEST(MatchHalfmoves, ConsistencyFailures) {
    struct Case {
        const char* message;
        std::function<void(RunBench&)> act;
    } cases[] = {
        {"Logic 7021",
         [](RunBench& run) {
             // A text that no longer plays where a key matches.
             SetFirstText(run.games, "e4 Zz5 ");
             MatchHalfmoves(run.key, run.games, run.position, run.notices);
         }},
        {"Logic 2054",
         [](RunBench& run) {
             SetFirstText(run.games, "e4 ");
             MatchHalfmoves(run.key, run.games, run.position, run.notices);
         }},
        {"Logic 7732",
         [](RunBench& run) {
             // A matched game whose text cannot reach the halfmove of the next targets (no
             // boards kept of it, so it is replayed).
             HalfmoveMatching matching(run.key, run.games, run.position, 0);
             matching.matchAt(2);
             SetFirstText(run.games, "");
             matching.collectTargets(1);
         }},
    };
    for (const Case& c : cases) {
        RunBench run;
        run.keyLine("e4 e5 ");
        run.add({"e4 e5 "});
        try {
            c.act(run);
            ADD_FAILURE() << "no inconsistency found: " << c.message;
        } catch (const MatchingInconsistency& inconsistency) {
            EXPECT_STREQ(inconsistency.what(), c.message);
        }
    }
}

TEST(CompareBoardImages, FirstDifferenceWithItsSign) {
    BoardImage a{}, b{};
    EXPECT_EQ(CompareBoardImages(a, b), 0);
    b[4] = 1;
    EXPECT_EQ(CompareBoardImages(a, b), -5);
    EXPECT_EQ(CompareBoardImages(b, a), 5);
    a[191] = 200;
    b[4] = 0;
    EXPECT_EQ(CompareBoardImages(a, b), 192);
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// Every game pushes three pawns straight ahead: White on file i, Black on file j, White on
// file k (k differs from i), each one or two squares. White's two pushes in either order give
// the same position, so the 3584 games hold 1792 positions after three halfmoves.
TEST(CollectTargets, ManyTargetsInTheOrderOfTheirFirstGame) {
    RunBench run;
    run.keyLine("a3 a6 b3 ");
    std::vector<std::string> games;
    const std::string files = "abcdefgh";
    for (char i : files) {
        for (char j : files) {
            for (char k : files) {
                if (k == i) continue;
                for (int steps = 0; steps < 8; ++steps) {
                    games.push_back(std::string{i, char(steps & 1 ? '4' : '3'), ' ', j,
                                                char(steps & 2 ? '5' : '6'), ' ', k,
                                                char(steps & 4 ? '4' : '3'), ' '});
                }
            }
        }
    }
    ASSERT_EQ(games.size(), 3584u);
    run.add(games);
    ASSERT_EQ(run.failure.text, "");
    ASSERT_EQ(run.games.count(), 3584);
    // Every game counted as matched at halfmove 3.
    const Matches matches{std::vector<int32_t>(games.size(), 3)};
    const std::vector<PositionSnapshot> targets =
        CollectTargets(3, run.games, matches, run.position);

    // The same list the plain way: replay every game, keep each board not seen before.
    std::vector<PositionSnapshot> expected;
    for (const std::string& moves : games) {
        PositionSnapshot s;
        ASSERT_TRUE(ReplayToHalfmove(ReplayWants::Both, 3, moves, run.position, s.key, s.image));
        bool seen = false;
        for (const PositionSnapshot& e : expected) seen = seen || e.image == s.image;
        if (!seen) expected.push_back(s);
    }
    ASSERT_EQ(expected.size(), 1792u);
    ASSERT_EQ(targets.size(), 1792u);
    for (std::size_t t = 0; t < expected.size(); ++t) {
        ASSERT_EQ(targets[t].key, expected[t].key) << t;
        ASSERT_EQ(targets[t].image, expected[t].image) << t;
    }
}

}  // namespace
}  // namespace korva
