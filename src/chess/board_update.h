#pragma once
// The one way the board changes: a square gets a new record, and the piece sets, the
// occupied and marked sets and the key follow. Inline, for the rules' own files, as it runs
// several times in every move.

#include <array>
#include <cstdint>

#include "chess/board_geometry.h"
#include "chess/position.h"

namespace korva {

namespace board_update {

// W[1] = 1, then the primes from 3 upwards, each number kept when no smaller number from 2
// upwards divides it. Counted once, when the program is compiled.
constexpr std::array<uint16_t, 193> BuildKeyWeights() {
    std::array<uint16_t, 193> w{};
    w[1] = 1;
    std::size_t k = 2;
    for (uint32_t n = 3; k <= 192; ++n) {
        bool prime = true;
        for (uint32_t d = 2; d * d <= n; ++d) {
            if (n % d == 0) {
                prime = false;
                break;
            }
        }
        if (prime) w[k++] = static_cast<uint16_t>(n);
    }
    return w;
}

inline constexpr std::array<uint16_t, 193> kKeyWeights = BuildKeyWeights();
static_assert(kKeyWeights[5] == 11 && kKeyWeights[192] == 1163);

// The key adds, for every byte i (from 1) of the image that holds a kind or a side,
// image[i] * W[i] in 16 bits, the product shifted left by 8 bits when i is even. The shift
// distributes over the product, so each byte gets one 16-bit factor.
constexpr uint16_t Factor(int byteNumber) {
    uint32_t w = kKeyWeights[static_cast<std::size_t>(byteNumber)];
    if (byteNumber % 2 == 0) w <<= 8;
    return static_cast<uint16_t>(w);
}

struct SquareFactors {
    std::array<uint16_t, 64> kind{};
    std::array<uint16_t, 64> side{};
};

constexpr SquareFactors BuildFactors() {
    SquareFactors f;
    for (int sq = 0; sq < 64; ++sq) {
        f.kind[static_cast<std::size_t>(sq)] = Factor(sq * 3 + 1);
        f.side[static_cast<std::size_t>(sq)] = Factor(sq * 3 + 2);
    }
    return f;
}

inline constexpr SquareFactors kFactors = BuildFactors();

// What an unmarked square adds to the key, by the square's piece code (side * 8 + kind, the
// index of its piece set) and its index: one lookup where a move knows the codes anyway.
using KeyParts = std::array<std::array<uint16_t, 64>, 32>;
constexpr KeyParts BuildKeyParts() {
    KeyParts parts{};
    for (std::size_t code = 0; code < 32; ++code) {
        for (std::size_t sq = 0; sq < 64; ++sq) {
            parts[code][sq] = static_cast<uint16_t>((code & 7) * kFactors.kind[sq] +
                                                    (code >> 3) * kFactors.side[sq]);
        }
    }
    return parts;
}
inline constexpr KeyParts kKeyParts = BuildKeyParts();

// A square's piece code; kinds above 7 and sides above 3 do not occur.
inline std::size_t PieceCode(const Square& s) {
    return static_cast<std::size_t>((s.side & 3) * 8 + (s.kind & 7));
}

// What a square of the given piece code adds to the key; a marked square counts as empty.
inline uint16_t KeyPart(std::size_t sq, std::size_t code, uint8_t passedMark) {
    return passedMark == 1 ? 0 : kKeyParts[code][sq];
}

}  // namespace board_update

[[gnu::always_inline]] inline void Position::PutInto(Board& board, int index,
                                                     const Square& square) {
    const auto i = static_cast<std::size_t>(index);
    Square& s = board.squares[i];
    const uint64_t bit = geometry::Bit(index);
    const std::size_t was = board_update::PieceCode(s);
    const std::size_t now = board_update::PieceCode(square);
    board.pieces[was] &= ~bit;
    board.pieces[now] |= bit;
    board.occupied = (board.occupied & ~bit) | (square.kind != 0 ? bit : 0);
    board.marked = (board.marked & ~bit) | (square.passedMark != 0 ? bit : 0);
    board.key = static_cast<uint16_t>(board.key - board_update::KeyPart(i, was, s.passedMark) +
                                      board_update::KeyPart(i, now, square.passedMark));
    s = square;
}

[[gnu::always_inline]] inline void Position::put(int index, const Square& square) {
    PutInto(board_, index, square);
}

// The same as putting the piece on from onto to and then an empty square on from, for a
// board without marks (the move has just cleared them): neither square's key part then
// depends on a mark, both marks stay 0, and the occupied set changes on both squares in one
// step. from and to differ.
[[gnu::always_inline]] inline void Position::movePiece(int from, int to) {
    using board_update::kKeyParts;
    const auto f = static_cast<std::size_t>(from);
    const auto t = static_cast<std::size_t>(to);
    Square& source = board_.squares[f];
    Square& target = board_.squares[t];
    const std::size_t piece = board_update::PieceCode(source);
    const std::size_t victim = board_update::PieceCode(target);
    const uint64_t fromBit = geometry::Bit(from);
    const uint64_t toBit = geometry::Bit(to);
    board_.pieces[victim] &= ~toBit;
    board_.pieces[piece] ^= fromBit | toBit;  // holds from, and no longer to
    board_.pieces[0] |= fromBit;
    board_.occupied = (board_.occupied & ~(fromBit | toBit)) | (source.kind != 0 ? toBit : 0);
    board_.key = static_cast<uint16_t>(board_.key + kKeyParts[piece][t] - kKeyParts[piece][f] -
                                       kKeyParts[victim][t]);
    target.kind = source.kind;
    target.side = source.side;
    source.kind = kEmpty;
    source.side = kNoSide;
}

}  // namespace korva
