// The common move played in one step must leave exactly the position the three general steps
// leave, or refuse with the board as it was, so that the three steps then give the outcome.
// Two positions go through the same games in lock-step, one trying the common move first, the
// other only the three steps; at every position of every game a set of altered tokens (checks
// added and dropped, captures marked and unmarked, other pieces, neighbouring targets,
// promotions, qualifiers) is tried on both, and the outcome with its code and everything the
// position shows are compared after each attempt.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chess/lock_step.h"
#include "chess_test_util.h"

namespace korva {
namespace {

// Plays a token the general way; the other position tries the common move first.
MoveError General(Position& p, std::string_view token) {
    return p.playToken(token);
}
bool CommonFirst(Position& p, std::string_view token) {
    return p.playCommonMove(token) || General(p, token) == kNoMoveError;
}
bool GeneralOnly(Position& p, std::string_view token) {
    return General(p, token) == kNoMoveError;
}

TEST(CommonMove, LeavesThePositionTheThreeStepsLeave) {
    const std::vector<std::vector<std::string>> games = testing::StrictGames();
    ASSERT_GE(games.size(), 40u);
    testing::TestPosition a;  // the common move first
    testing::TestPosition b;  // the three steps only
    long tried = 0;
    long common = 0;
    for (std::size_t g = 0; g < games.size(); ++g) {
        const std::vector<std::string>& game = games[g];
        // Both positions to the position after h halfmoves of the game.
        auto reach = [&](std::size_t h) {
            testing::ReachInLockStep(a.pos, b.pos, game, h, CommonFirst, GeneralOnly);
        };
        reach(0);
        for (std::size_t h = 0; h < game.size(); ++h) {
            for (const std::string& variant : testing::Variants(game[h])) {
                BoardImage before;
                b.pos.copyImage(before, false);
                const bool inOneStep = a.pos.playCommonMove(variant);
                if (!inOneStep) {
                    BoardImage after;
                    a.pos.copyImage(after, false);
                    ASSERT_EQ(after, before)
                        << "game " << g + 1 << " halfmove " << h + 1 << " " << variant;
                }
                const MoveError code = inOneStep ? kNoMoveError : General(a.pos, variant);
                ASSERT_EQ(code, General(b.pos, variant))
                    << "game " << g + 1 << " halfmove " << h + 1 << " " << variant;
                const bool played = code == kNoMoveError;
                ASSERT_TRUE(testing::State(a.pos) == testing::State(b.pos))
                    << "game " << g + 1 << " halfmove " << h + 1 << " " << variant;
                ++tried;
                common += inOneStep;
                if (!played) continue;  // neither position changed
                // One more move on each shows that what the position keeps for the next
                // move agrees as well; then both go back to the game.
                if (h + 1 < game.size()) {
                    CommonFirst(a.pos, game[h + 1]);
                    General(b.pos, game[h + 1]);
                    ASSERT_TRUE(testing::State(a.pos) == testing::State(b.pos))
                        << "game " << g + 1 << " after " << variant << " " << game[h + 1];
                }
                reach(h);
            }
            ASSERT_TRUE(CommonFirst(a.pos, game[h]));
            ASSERT_TRUE(GeneralOnly(b.pos, game[h]));
        }
    }
    EXPECT_GT(tried, 100000);
    EXPECT_GT(common, 10000);
}

// Three rooks that reach h4, two of them on the h-file: a file letter can then not tell them
// apart, even the one it names alone; a rank digit can.
TEST(CommonMove, AQualifierSharedByTwoOfThreePiecesIsLeftToTheResolution) {
    const std::vector<std::string> line = {"h4",  "g5",    "hxg5", "h6",    "gxh6", "b6", "h7",
                                           "c6",  "hxg8R", "d6",   "Rgxh8", "e6",   "a4", "a6",
                                           "Ra3", "a5",    "Rd3",  "Qc7",   "Rd4",  "Qd7"};
    for (const char* token : {"Rdh4", "Rhh4", "Rh4", "R1h4", "R8h4", "R4h4", "Rdxh4", "Rd1h4"}) {
        testing::TestPosition a;
        testing::TestPosition b;
        for (const std::string& m : line) {
            ASSERT_EQ(General(a.pos, m), kNoMoveError) << m;
            ASSERT_EQ(General(b.pos, m), kNoMoveError) << m;
        }
        const MoveError code = a.pos.playCommonMove(token) ? kNoMoveError : General(a.pos, token);
        EXPECT_EQ(code, General(b.pos, token)) << token;
        EXPECT_TRUE(testing::State(a.pos) == testing::State(b.pos)) << token;
    }
}

}  // namespace
}  // namespace korva
