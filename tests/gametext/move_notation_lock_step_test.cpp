// ApplyMoveToken takes short ways for the common move and for a common move marked "#"; they
// must give exactly what the three steps and the repairs give. Two positions go through the
// games of the strict fixture in lock-step, one through ApplyMoveToken, the other through
// ApplyTokenByRepairs alone; at every position each altered token, and each of them with "#"
// added, is tried on both, and the outcome, the code of a failure and everything the
// position shows are compared.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chess/chess_test_util.h"
#include "chess/lock_step.h"
#include "gametext/move_notation.h"

namespace korva {
namespace {

struct Outcome {
    bool played;
    MoveError code;
};

Outcome Short(Position& p, std::string_view token) {
    const MoveError code = ApplyMoveToken(p, token);
    return {code == kNoMoveError, code};
}

Outcome General(Position& p, std::string_view token) {
    const MoveError code =
        ApplyTokenByRepairs(p, token.substr(0, std::min<std::size_t>(token.size(), 8)));
    return {code == kNoMoveError, code};
}

TEST(ApplyMoveTokenLockStep, TheShortWaysGiveWhatTheRepairsGive) {
    const std::vector<std::vector<std::string>> games = testing::StrictGames();
    ASSERT_GE(games.size(), 40u);
    testing::TestPosition a;  // ApplyMoveToken
    testing::TestPosition b;  // the three steps and the repairs only
    long tried = 0;
    long mates = 0;
    for (std::size_t g = 0; g < games.size(); ++g) {
        const std::vector<std::string>& game = games[g];
        auto reach = [&](std::size_t h) {
            testing::ReachInLockStep(
                a.pos, b.pos, game, h,
                [](Position& p, std::string_view t) { return Short(p, t).played; },
                [](Position& p, std::string_view t) { return General(p, t).played; });
        };
        reach(0);
        for (std::size_t h = 0; h < game.size(); ++h) {
            std::vector<std::string> tokens = testing::Variants(game[h]);
            const std::size_t plain = tokens.size();
            for (std::size_t i = 0; i < plain; ++i) tokens.push_back(tokens[i] + "#");
            for (const std::string& token : tokens) {
                const Outcome shortWay = Short(a.pos, token);
                const Outcome general = General(b.pos, token);
                ASSERT_EQ(shortWay.played, general.played)
                    << "game " << g + 1 << " halfmove " << h + 1 << " " << token;
                ASSERT_EQ(shortWay.code, general.code)
                    << "game " << g + 1 << " halfmove " << h + 1 << " " << token;
                ASSERT_TRUE(testing::State(a.pos) == testing::State(b.pos))
                    << "game " << g + 1 << " halfmove " << h + 1 << " " << token;
                ++tried;
                if (!shortWay.played) continue;
                mates += a.pos.lastMove().mateMark;
                reach(h);
            }
            ASSERT_TRUE(Short(a.pos, game[h]).played);
            ASSERT_TRUE(General(b.pos, game[h]).played);
        }
    }
    EXPECT_GT(tried, 100000);
    EXPECT_GT(mates, 20);
}

}  // namespace
}  // namespace korva
