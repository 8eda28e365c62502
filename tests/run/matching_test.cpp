#include "run/matching.h"

#include <gtest/gtest.h>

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

std::vector<BoardImage> Targets(const GameTable& table) {
    std::vector<BoardImage> images;
    for (const PositionSnapshot& s : table.snapshots) images.push_back(s.image);
    return images;
}

// The games of the worked example: key line e4 e5 Nf3 Nc6.
void WorkedExample(RunBench& run) {
    run.keyLine("e4 e5 Nf3 Nc6 ");
    run.games({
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
        if (!GetParam()) run.table.imageBudget = 0;
    }
    RunBench run;
};

TEST_P(WorkedExampleTest, TargetsAndMatchesHalfmoveByHalfmove) {
    GameTable& table = run.table;
    Position& position = run.position;
    GameSet set = CreateGameSet(1, table.count());
    auto matchAll = [&](int h) {
        std::vector<int> matched;
        for (int j = 1; j <= table.count(); ++j) {
            if (!InGameSet(set, j) && MatchAt(h, j, table, position)) {
                AddToGameSet(set, j);
                matched.push_back(j);
            }
        }
        return matched;
    };

    EXPECT_EQ(matchAll(4), (std::vector<int>{1, 2}));

    CollectSnapshots(3, set, table, position);
    EXPECT_EQ(Targets(table), (std::vector<BoardImage>{BoardAfter(position, "e4 e5 Nf3 "),
                                                       BoardAfter(position, "Nf3 Nc6 e4 ")}));
    EXPECT_EQ(matchAll(3), (std::vector<int>{3}));

    CollectSnapshots(2, set, table, position);
    // G3's position after two halfmoves equals G1's: one target.
    EXPECT_EQ(Targets(table), (std::vector<BoardImage>{BoardAfter(position, "e4 e5 "),
                                                       BoardAfter(position, "Nf3 Nc6 ")}));
    EXPECT_EQ(matchAll(2), (std::vector<int>{}));

    CollectSnapshots(1, set, table, position);
    EXPECT_EQ(Targets(table),
              (std::vector<BoardImage>{BoardAfter(position, "e4 "), BoardAfter(position, "Nf3 ")}));
    EXPECT_EQ(matchAll(1), (std::vector<int>{4}));

    std::vector<int> depths;
    for (int j = 1; j <= 5; ++j) depths.push_back(table.game(j).matchDepth);
    EXPECT_EQ(depths, (std::vector<int>{4, 4, 3, 1, 0}));
}

TEST_P(WorkedExampleTest, MatchHalfmovesRunsTheWholeLoop) {
    GameSet set = CreateGameSet(1, run.table.count());
    run.console.clearOutput();
    MatchHalfmoves(run.table, set, run.position, run.notices);
    EXPECT_EQ(run.console.output(),
              " Working on Halfmove 4\n Working on Halfmove 3\n Working on Halfmove 2\n"
              " Working on Halfmove 1\n");
    std::vector<int> depths;
    std::vector<bool> members;
    for (int j = 1; j <= 5; ++j) {
        depths.push_back(run.table.game(j).matchDepth);
        members.push_back(InGameSet(set, j));
    }
    EXPECT_EQ(depths, (std::vector<int>{4, 4, 3, 1, 0}));
    EXPECT_EQ(members, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(run.table.snapshotCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(KeptImagesAndReplays, WorkedExampleTest, ::testing::Bool());

std::vector<int> MatchDepths(const std::string& keyLine, const std::vector<std::string>& games,
                             std::string* console = nullptr) {
    RunBench run;
    run.keyLine(keyLine);
    run.games(games);
    EXPECT_EQ(run.failure.text, "");
    GameSet set = CreateGameSet(1, run.table.count());
    run.console.clearOutput();
    MatchHalfmoves(run.table, set, run.position, run.notices);
    if (console) *console = run.console.output();
    std::vector<int> depths;
    for (int j = 1; j <= run.table.count(); ++j) depths.push_back(run.table.game(j).matchDepth);
    return depths;
}

TEST(MatchHalfmoves, KeyLineOfOneHalfmove) {
    std::string console;
    EXPECT_EQ(MatchDepths("e4 ", {"e4 e5 ", "d4 ", "e4 c5 Nf3 "}, &console),
              (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(console, " Working on Halfmove 1\n");
}

TEST(MatchHalfmoves, PositionsAfterTheSameNumberOfHalfmoves) {
    // The key line's own game matches; a game one tempo late (e3 and e4) reaches the final
    // board after five halfmoves, not four, and never meets a target.
    EXPECT_EQ(MatchDepths("e4 e5 Nf3 Nc6 ",
                          {"e4 e5 Nf3 Nc6 ", "e3 e5 e4 Nc6 Nf3 Nf6 ", "e4 e5 Nf3 Nf6 "}),
              (std::vector<int>{4, 0, 3}));
}

TEST(MatchHalfmoves, KeyLineEndingWithADoubleStep) {
    // The final position carries a passed-over mark (d6); images are compared with marks
    // cleared on both sides.
    EXPECT_EQ(MatchDepths("d4 d5 ", {"d4 d5 c4 ", "d4 d6 "}), (std::vector<int>{2, 1}));
}

TEST(MatchHalfmoves, ConsistencyFailures) {
    struct Case {
        const char* message;
        std::function<void(RunBench&, GameSet&)> act;
    } cases[] = {
        {"Logic 7021",
         [](RunBench& run, GameSet& set) {
             // A text that no longer plays where a key matches.
             run.table.game(1).moveText = "e4 Zz5 ";
             MatchHalfmoves(run.table, set, run.position, run.notices);
         }},
        {"Logic 2054",
         [](RunBench& run, GameSet& set) {
             run.table.game(1).moveText = "e4 ";
             MatchHalfmoves(run.table, set, run.position, run.notices);
         }},
        {"Logic 7732",
         [](RunBench& run, GameSet& set) {
             // A matched game whose text cannot reach the halfmove of the next targets.
             MatchAt(2, 1, run.table, run.position);
             AddToGameSet(set, 1);
             run.table.game(1).packedImages.clear();
             run.table.game(1).moveText = "";
             CollectSnapshots(1, set, run.table, run.position);
         }},
    };
    for (const Case& c : cases) {
        RunBench run;
        run.keyLine("e4 e5 ");
        run.games({"e4 e5 "});
        GameSet set = CreateGameSet(1, 1);
        try {
            c.act(run, set);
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
TEST(CollectSnapshots, ManyTargetsInTheOrderOfTheirFirstGame) {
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
    run.games(games);
    ASSERT_EQ(run.failure.text, "");
    ASSERT_EQ(run.table.count(), 3584);
    GameSet set = CreateGameSet(1, run.table.count());
    for (int j = 1; j <= run.table.count(); ++j) AddToGameSet(set, j);

    CollectSnapshots(3, set, run.table, run.position);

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
    ASSERT_EQ(run.table.snapshotCount(), 1792);
    for (std::size_t t = 0; t < expected.size(); ++t) {
        ASSERT_EQ(run.table.snapshots[t].key, expected[t].key) << t;
        ASSERT_EQ(run.table.snapshots[t].image, expected[t].image) << t;
    }
}

}  // namespace
}  // namespace korva
