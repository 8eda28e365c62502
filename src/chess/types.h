#pragma once
// Kinds, sides, squares and the board image.
//
// A square is three bytes: kind, side, passedMark. The board image is the 64 squares in the
// order a1, b1, ... h1, a2, ... h8, so square (file, rank) starts at byte
// (rank - 1) * 24 + (file - 1) * 3 of the 192-byte image.

#include <array>
#include <cstdint>

namespace korva {

enum Kind : uint8_t { kEmpty = 0, kPawn = 1, kKnight = 2, kBishop = 3, kRook = 4, kQueen = 5, kKing = 6 };
enum Side : uint8_t { kNoSide = 0, kWhite = 1, kBlack = 2 };

inline constexpr uint8_t kCastlingPiece = 7;  // pieceKind of a castling move

struct Square {
    uint8_t kind = 0;
    uint8_t side = 0;
    uint8_t passedMark = 0;  // 1 on the square a pawn has just passed over
};
static_assert(sizeof(Square) == 3);

inline constexpr std::size_t kImageSize = 192;
using BoardImage = std::array<uint8_t, kImageSize>;

// A position key and the board image with its marked squares cleared.
struct PositionSnapshot {
    uint16_t key = 0;
    BoardImage image{};
};

inline constexpr uint8_t Opponent(uint8_t side) { return side == kWhite ? kBlack : kWhite; }

// The characters that name a file ('a' to 'h') and a rank ('1' to '8') in a move token.
inline constexpr bool IsFileLetter(char c) { return c >= 'a' && c <= 'h'; }
inline constexpr bool IsRankDigit(char c) { return c >= '1' && c <= '8'; }

}  // namespace korva
