#pragma once
// For tests that take two positions through the same games in lock-step, one by a short way
// and one by the general way: the games of the strict fixture, altered tokens to try at each
// position, and everything a position shows read into one value (the board image with its
// mark, the key, the halfmove count, the castling flags and the move that made it).

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chess/position.h"

namespace korva::testing {

inline std::vector<std::vector<std::string>> StrictGames() {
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

// Both positions reset and taken through the first h tokens of the game, a by playA and b
// by playB (each gives whether the token was played); every token must play.
template <typename PlayA, typename PlayB>
void ReachInLockStep(Position& a, Position& b, const std::vector<std::string>& game, std::size_t h,
                     PlayA playA, PlayB playB) {
    a.reset();
    b.reset();
    for (std::size_t k = 0; k < h; ++k) {
        ASSERT_TRUE(playA(a, game[k])) << game[k];
        ASSERT_TRUE(playB(b, game[k])) << game[k];
    }
}

// Altered tokens to try in place of a game's token.
inline std::vector<std::string> Variants(const std::string& token) {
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

struct Shown {
    BoardImage image{};
    uint16_t key = 0;
    int halfmoves = 0;
    std::array<CastlingFlags, 2> castling{};
    ParsedMove lastMove;
    bool operator==(const Shown&) const = default;
};

inline Shown State(const Position& p) {
    Shown s;
    p.copyImage(s.image, false);
    s.key = p.positionKey();
    s.halfmoves = p.halfmoveCount();
    s.castling = {p.castlingFlags(kWhite), p.castlingFlags(kBlack)};
    s.lastMove = p.lastMove();
    return s;
}

}  // namespace korva::testing
