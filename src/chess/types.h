#pragma once
// The values the chess rules speak in: kinds, sides, files, ranks and squares, the record of
// one square and the board image.
//
// Files and ranks count from 0 (the a-file, White's back rank); a square is numbered 0..63 in
// image order a1, b1, ... h1, a2, ... h8, that is its file plus 8 times its rank. A square's
// record is three bytes: kind, side, passedMark; the board image is the 64 records in square
// order, so square s starts at byte 3 * s of the 192-byte image.

#include <array>
#include <cstddef>
#include <cstdint>

namespace korva {

enum Kind : uint8_t {
    kEmpty = 0,
    kPawn = 1,
    kKnight = 2,
    kBishop = 3,
    kRook = 4,
    kQueen = 5,
    kKing = 6,
    kCastlingPiece = 7,  // no square's: what a parsed move names for castling
};

enum Side : uint8_t { kNoSide = 0, kWhite = 1, kBlack = 2 };

inline constexpr Side Opponent(Side side) {
    return side == kWhite ? kBlack : kWhite;
}
// The side to move after that many halfmoves from the initial position.
inline constexpr Side SideToMove(int halfmoveCount) {
    return halfmoveCount % 2 == 0 ? kWhite : kBlack;
}

// A file, a = 0 to h = 7. What a move token names need not lie on the board: any other value
// stands for the character written, and the default, -1, for no file named.
class File {
  public:
    constexpr File() = default;
    constexpr explicit File(int index) : index_(static_cast<int16_t>(index)) {}
    static constexpr File OfLetter(char c) { return File(c - 'a'); }

    constexpr int index() const { return index_; }
    constexpr bool named() const { return index_ != -1; }
    constexpr bool onBoard() const { return index_ >= 0 && index_ < 8; }
    constexpr char letter() const { return static_cast<char>('a' + index_); }

    constexpr File operator+(int files) const { return File(index_ + files); }
    constexpr int operator-(File other) const { return index_ - other.index_; }
    constexpr bool operator==(const File&) const = default;

  private:
    int16_t index_ = -1;
};

// A rank, 1 = 0 to 8 = 7; off the board and not named as for File.
class Rank {
  public:
    constexpr Rank() = default;
    constexpr explicit Rank(int index) : index_(static_cast<int16_t>(index)) {}
    static constexpr Rank OfDigit(char c) { return Rank(c - '1'); }
    // The back rank of a side, and the rank its pawns start from.
    static constexpr Rank BackRankOf(Side side) { return Rank(side == kWhite ? 0 : 7); }
    static constexpr Rank PawnRankOf(Side side) { return Rank(side == kWhite ? 1 : 6); }

    constexpr int index() const { return index_; }
    constexpr bool named() const { return index_ != -1; }
    constexpr bool onBoard() const { return index_ >= 0 && index_ < 8; }
    constexpr bool isEdge() const { return index_ == 0 || index_ == 7; }
    constexpr char digit() const { return static_cast<char>('1' + index_); }

    constexpr Rank operator+(int ranks) const { return Rank(index_ + ranks); }
    constexpr int operator-(Rank other) const { return index_ - other.index_; }
    constexpr bool operator==(const Rank&) const = default;

  private:
    int16_t index_ = -1;
};

// A square of the board, 0..63 in image order.
class Square {
  public:
    constexpr Square() = default;
    constexpr explicit Square(int index) : index_(static_cast<uint8_t>(index)) {}
    // Both on the board.
    constexpr Square(File file, Rank rank)
        : index_(static_cast<uint8_t>(rank.index() * 8 + file.index())) {}

    constexpr int index() const { return index_; }
    constexpr File file() const { return File(index_ % 8); }
    constexpr Rank rank() const { return Rank(index_ / 8); }
    constexpr uint64_t bit() const { return uint64_t{1} << index_; }
    constexpr bool operator==(const Square&) const = default;

  private:
    uint8_t index_ = 0;
};

// What stands on a square: a piece of a side, nothing, or (kind empty, passedMark 1, side
// that of the pawn) the square a pawn has just passed over with a two-square advance.
struct SquareContent {
    Kind kind = kEmpty;
    Side side = kNoSide;
    uint8_t passedMark = 0;
    constexpr bool holds(Kind k, Side s) const { return kind == k && side == s; }
    constexpr bool operator==(const SquareContent&) const = default;
};
static_assert(sizeof(SquareContent) == 3);

using Squares = std::array<SquareContent, 64>;

inline constexpr std::size_t kImageSize = 192;
using BoardImage = std::array<uint8_t, kImageSize>;

// A position key and the board image with its marked squares cleared.
struct PositionSnapshot {
    uint16_t key = 0;
    BoardImage image{};
};

// The characters that name a file ('a' to 'h') and a rank ('1' to '8') in a move token.
inline constexpr bool IsFileLetter(char c) {
    return c >= 'a' && c <= 'h';
}
inline constexpr bool IsRankDigit(char c) {
    return c >= '1' && c <= '8';
}

}  // namespace korva
