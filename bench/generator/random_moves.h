#pragma once
// Random legal moves for the game generator: every move the side to move can make, in the
// notation a server's export writes ("Nbd7", "exd6", "e8=Q+", "O-O", "Qh7#").

#include <cstdint>
#include <string>
#include <vector>

#include "chess/position.h"

namespace korva::generator {

// A small fast random number generator (splitmix64), the same numbers on every platform.
class Random {
  public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // A number from 0 to n - 1 (n > 0).
    uint32_t below(uint32_t n) { return static_cast<uint32_t>((next() >> 32) * n >> 32); }
    // A number from 0 up to, not including, 1.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

  private:
    uint64_t state_;
};

// Which castlings the rules of chess still allow: the king and that rook have not moved, and
// the rook was not captured on its square. (The position's own rules are the older program's,
// which forget a rook taken on its square; the generator's games must be legal everywhere.)
struct CastlingRights {
    bool whiteKingSide = true;
    bool whiteQueenSide = true;
    bool blackKingSide = true;
    bool blackQueenSide = true;

    // A move from one square to another (castling: the king's squares) takes away the rights
    // of the king and rooks that stand or stood on them.
    void after(int from, int to);
};

// Plays a random legal move on the position and gives it as written in an export; empty
// when the side to move has no legal move (mate or stalemate), the position then unchanged.
std::string PlayRandomMove(Position& position, Random& random, CastlingRights& rights);

// Every legal move of the side to move, as written in an export.
std::vector<std::string> LegalMoves(const Position& position, const CastlingRights& rights);

}  // namespace korva::generator
