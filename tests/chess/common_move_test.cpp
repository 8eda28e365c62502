// The common move played in one step must leave exactly the position the three general steps
// leave, or refuse with the board as it was, so that the three steps then give the outcome. Two positions go through the same games
// in lock-step, one trying the common move first, the other only the three steps; at every
// position of every game a set of altered tokens (checks added and dropped, captures marked
// and unmarked, other pieces, neighbouring targets, promotions, qualifiers) is tried on both,
// and everything the position shows is compared after each attempt.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chess_test_util.h"

namespace korva {
namespace {

std::vector<std::vector<std::string>> StrictGames() {
    std::ifstream in(std::string(KORVA_FIXTURES) + "/chess/strict_games.txt");
    std::vector<std::vector<std::string>> games;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("moves: ", 0) != 0) continue;
        std::istringstream tokens(line.substr(7));
        games.emplace_back();
        for (std::string token; tokens >> token;) games.back().push_back(token);
    }
    return games;
}

// Plays a token the general way; the other position tries the common move first.
bool General(Position& p, std::string_view token) {
    if (p.parseToken(token) && p.resolveMove()) p.makeMove();
    return p.move.errorFlag == 0;
}
bool CommonFirst(Position& p, std::string_view token) {
    return p.playCommonMove(token) || General(p, token);
}

// Everything a position shows.
struct Shown {
    BoardImage image{};
    uint16_t key = 0;
    int16_t halfmoves = 0;
    std::array<uint8_t, 8> castling{};
    std::array<int16_t, 4> kings{};
    int16_t attackerCount = 0;
    std::array<int16_t, 48> attackers{};
    int16_t candidateCount = 0;
    std::array<int16_t, 20> candidates{};
    std::array<int16_t, 14> move{};
    bool operator==(const Shown&) const = default;
};

Shown State(const Position& p) {
    Shown s;
    p.copyImage(s.image, false);
    s.key = p.positionKey();
    s.halfmoves = p.halfmoveCount;
    for (std::size_t i = 0; i < 2; ++i) {
        const CastlingFlags& f = p.castlingFlags[i];
        s.castling[4 * i] = f.castled;
        s.castling[4 * i + 1] = f.kingMoved;
        s.castling[4 * i + 2] = f.aRookMoved;
        s.castling[4 * i + 3] = f.hRookMoved;
        s.kings[2 * i] = p.kingSquare[i].file;
        s.kings[2 * i + 1] = p.kingSquare[i].rank;
    }
    s.attackerCount = p.attackerCount;
    for (std::size_t i = 0; i < 16 && static_cast<int>(i) < p.attackerCount; ++i) {
        s.attackers[3 * i] = p.attackers[i].kind;
        s.attackers[3 * i + 1] = p.attackers[i].file;
        s.attackers[3 * i + 2] = p.attackers[i].rank;
    }
    s.candidateCount = p.candidateCount;
    for (std::size_t i = 0; i < 10 && static_cast<int>(i) < p.candidateCount; ++i) {
        s.candidates[2 * i] = p.candidates[i].file;
        s.candidates[2 * i + 1] = p.candidates[i].rank;
    }
    const ParsedMove& m = p.move;
    s.move = {m.sourceFile, m.sourceRank, m.targetFile, m.targetRank, m.errorCode,
              m.side,       m.pieceKind,  m.promotion,  m.qualifier,  m.castling,
              m.captureMark, m.errorFlag, m.checkMark,  m.mateMark};
    return s;
}

std::vector<std::string> Variants(const std::string& token) {
    std::vector<std::string> v = {token, token + "+", token + "++", token + "#", token + "!"};
    std::string bare = token;
    while (!bare.empty() && (bare.back() == '+' || bare.back() == '#')) bare.pop_back();
    v.push_back(bare);
    if (const auto x = bare.find('x'); x != std::string::npos) {
        v.push_back(bare.substr(0, x) + bare.substr(x + 1));
    } else if (bare.size() >= 2) {
        v.push_back(bare.substr(0, bare.size() - 2) + "x" + bare.substr(bare.size() - 2));
    }
    for (const char* piece : {"N", "B", "R", "Q", "K", ""}) {
        if (bare.size() >= 2) v.push_back(piece + bare.substr(bare.size() - 2));
        if (bare.size() >= 2) v.push_back(std::string(piece) + "x" + bare.substr(bare.size() - 2));
    }
    if (bare.size() >= 2) {
        const std::string body = bare.substr(0, bare.size() - 2);
        const char file = bare[bare.size() - 2];
        const char rank = bare[bare.size() - 1];
        for (int df : {-1, 0, 1}) {
            for (int dr : {-1, 0, 1}) {
                v.push_back(body + static_cast<char>(file + df) + static_cast<char>(rank + dr));
            }
        }
        v.push_back(body + file + "8");
        v.push_back(body + file + "1");
        v.push_back(bare + "Q");
        v.push_back(bare + "=Q");
        v.push_back(bare.substr(0, 1) + "a" + bare.substr(1));
        v.push_back(bare.substr(0, 1) + "1" + bare.substr(1));
    }
    v.push_back("x" + bare);
    v.push_back(bare.substr(0, 1));
    return v;
}

TEST(CommonMove, LeavesThePositionTheThreeStepsLeave) {
    const std::vector<std::vector<std::string>> games = StrictGames();
    ASSERT_GE(games.size(), 40u);
    testing::TestPosition a;  // the common move first
    testing::TestPosition b;  // the three steps only
    long tried = 0;
    long common = 0;
    for (std::size_t g = 0; g < games.size(); ++g) {
        const std::vector<std::string>& game = games[g];
        // Both positions to the position after h halfmoves of the game.
        auto reach = [&](std::size_t h) {
            a.pos.reset();
            b.pos.reset();
            for (std::size_t k = 0; k < h; ++k) {
                ASSERT_TRUE(CommonFirst(a.pos, game[k]));
                ASSERT_TRUE(General(b.pos, game[k]));
            }
        };
        reach(0);
        for (std::size_t h = 0; h < game.size(); ++h) {
            for (const std::string& variant : Variants(game[h])) {
                BoardImage before;
                b.pos.copyImage(before, false);
                const bool inOneStep = a.pos.playCommonMove(variant);
                if (!inOneStep) {
                    BoardImage after;
                    a.pos.copyImage(after, false);
                    ASSERT_EQ(after, before)
                        << "game " << g + 1 << " halfmove " << h + 1 << " " << variant;
                }
                const bool played = inOneStep || General(a.pos, variant);
                ASSERT_EQ(played, General(b.pos, variant))
                    << "game " << g + 1 << " halfmove " << h + 1 << " " << variant;
                ASSERT_TRUE(State(a.pos) == State(b.pos))
                    << "game " << g + 1 << " halfmove " << h + 1 << " " << variant;
                ++tried;
                common += inOneStep;
                if (!played) continue;  // neither position changed
                // One more move on each shows that what the position keeps for the next
                // move agrees as well; then both go back to the game.
                if (h + 1 < game.size()) {
                    CommonFirst(a.pos, game[h + 1]);
                    General(b.pos, game[h + 1]);
                    ASSERT_TRUE(State(a.pos) == State(b.pos))
                        << "game " << g + 1 << " after " << variant << " " << game[h + 1];
                }
                reach(h);
            }
            ASSERT_TRUE(CommonFirst(a.pos, game[h]));
            ASSERT_TRUE(General(b.pos, game[h]));
        }
    }
    EXPECT_GT(tried, 100000);
    EXPECT_GT(common, 10000);
}

// Three rooks that reach h4, two of them on the h-file: a file letter can then not tell them
// apart, even the one it names alone; a rank digit can.
TEST(CommonMove, AQualifierSharedByTwoOfThreePiecesIsLeftToTheResolution) {
    const std::vector<std::string> line = {
        "h4",  "g5", "hxg5", "h6", "gxh6", "b6", "h7",  "c6", "hxg8R",
        "d6",  "Rgxh8", "e6", "a4", "a6",  "Ra3", "a5", "Rd3", "Qc7", "Rd4", "Qd7"};
    for (const char* token : {"Rdh4", "Rhh4", "Rh4", "R1h4", "R8h4", "R4h4", "Rdxh4", "Rd1h4"}) {
        testing::TestPosition a;
        testing::TestPosition b;
        for (const std::string& m : line) {
            ASSERT_TRUE(General(a.pos, m)) << m;
            ASSERT_TRUE(General(b.pos, m)) << m;
        }
        const bool played = a.pos.playCommonMove(token) || General(a.pos, token);
        EXPECT_EQ(played, General(b.pos, token)) << token;
        EXPECT_TRUE(State(a.pos) == State(b.pos)) << token;
    }
}

}  // namespace
}  // namespace korva
