// Complete games in strict notation: every move must be accepted, and each game must end on
// the board that an independent replay of the same game reached.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chess_test_util.h"

namespace korva {
namespace {

struct StrictGame {
    std::string moves;
    std::string placement;
    char toMove = 'w';
};

std::vector<StrictGame> LoadStrictGames() {
    std::ifstream in(std::string(KORVA_FIXTURES) + "/chess/strict_games.txt");
    std::vector<StrictGame> games;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("moves: ", 0) == 0) {
            games.push_back(StrictGame{line.substr(7), "", 'w'});
        } else if (line.rfind("end: ", 0) == 0 && !games.empty()) {
            std::istringstream fields(line.substr(5));
            std::string side;
            fields >> games.back().placement >> side;
            games.back().toMove = side.empty() ? '?' : side[0];
        }
    }
    return games;
}

TEST(StrictGames, EveryMoveAcceptedAndTheEndPositionReached) {
    const std::vector<StrictGame> games = LoadStrictGames();
    ASSERT_GE(games.size(), 40u);
    testing::TestPosition t;
    int halfmoves = 0;
    for (std::size_t g = 0; g < games.size(); ++g) {
        const StrictGame& game = games[g];
        t.pos.reset();
        // Move by move, with the key checked against its definition after each one.
        std::istringstream tokens(game.moves);
        std::string token;
        while (tokens >> token) {
            ASSERT_EQ(testing::Play(t.pos, token), 0) << "game " << g + 1 << " " << token;
            ASSERT_TRUE(testing::Consistent(t.pos)) << "game " << g + 1 << " " << token;
        }
        EXPECT_EQ(testing::Placement(t.pos), game.placement) << "game " << g + 1;
        EXPECT_EQ(t.pos.halfmoveCount() % 2 == 0 ? 'w' : 'b', game.toMove) << "game " << g + 1;
        halfmoves += t.pos.halfmoveCount();
    }
    EXPECT_GT(halfmoves, 3000);
}

}  // namespace
}  // namespace korva
