#pragma once
// A move as a token names it: read by parseToken, completed by resolveMove (the square it
// comes from, or the pieces that could make it), made by makeMove.

#include <array>
#include <cstdint>

#include "chess/move_error.h"
#include "chess/types.h"

namespace korva {

enum class Qualifier : uint8_t { kNone = 0, kRank = 1, kFile = 2 };  // what the token names
enum class Castling : uint8_t { kNone = 0, kKingSide = 1, kQueenSide = 2 };

// The pieces that could make a move the token does not tell apart, in search order. A
// square is reached by at most eight knights, or along at most eight lines.
struct Candidates {
    std::array<Square, 8> squares{};
    uint8_t count = 0;
    constexpr bool operator==(const Candidates&) const = default;
};

struct ParsedMove {
    // The source: what the token names (a pawn's file, a piece's qualifier), then the square
    // found by the resolution. Not named: the defaults.
    File sourceFile;
    Rank sourceRank;
    // The target; from the token's characters, so perhaps off the board.
    File targetFile;
    Rank targetRank;
    // Why parseToken refused the token (kUnknownNotation), else kNoMoveError.
    MoveError errorCode = kNoMoveError;
    Side side = kNoSide;      // the side making the move
    Kind pieceKind = kEmpty;  // pawn to king, or kCastlingPiece
    Kind promotion = kEmpty;  // the kind a pawn becomes, else kEmpty
    Qualifier qualifier = Qualifier::kNone;
    Castling castling = Castling::kNone;
    bool captureMark = false;  // "x"
    bool checkMark = false;    // "+"
    bool mateMark = false;     // "++"
    // Written when the resolution fails with kArbitrarySource.
    Candidates candidates;

    // Both squares, once resolved.
    constexpr Square source() const { return Square(sourceFile, sourceRank); }
    constexpr Square target() const { return Square(targetFile, targetRank); }
    constexpr bool operator==(const ParsedMove&) const = default;
};

}  // namespace korva
