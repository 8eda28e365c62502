#pragma once
// The board as the rules keep it: the 64 square records, and kept in step with them square
// by square, the squares of each side and kind as bit sets (bit i for square i), the occupied
// and marked squares, and the position key. put and movePiece are the only ways it changes;
// the attack tests read it (chess/check_and_mate.cpp).

#include <array>
#include <cstdint>

#include "chess/types.h"

namespace korva {

namespace board_key {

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
constexpr uint16_t Factor(std::size_t byteNumber) {
    uint32_t w = kKeyWeights[byteNumber];
    if (byteNumber % 2 == 0) w <<= 8;
    return static_cast<uint16_t>(w);
}

// What an unmarked square adds to the key, by the square's piece code (side * 8 + kind, the
// index of its piece set) and its index: one lookup where a move knows the codes anyway.
using KeyParts = std::array<std::array<uint16_t, 64>, 32>;
constexpr KeyParts BuildKeyParts() {
    KeyParts parts{};
    for (std::size_t code = 0; code < 32; ++code) {
        for (std::size_t sq = 0; sq < 64; ++sq) {
            parts[code][sq] = static_cast<uint16_t>((code & 7) * Factor(sq * 3 + 1) +
                                                    (code >> 3) * Factor(sq * 3 + 2));
        }
    }
    return parts;
}
inline constexpr KeyParts kKeyParts = BuildKeyParts();

}  // namespace board_key

// The pieces that attack a king, as the check test lists them (at most 16: one on each of
// the eight lines or next to the king, and at most eight knights).
struct Attacker {
    Kind kind = kEmpty;
    Square square;
    constexpr bool operator==(const Attacker&) const = default;
};
struct AttackerList {
    std::array<Attacker, 16> entries{};
    int count = 0;
    void add(Kind kind, Square square) {
        if (count < 16) entries[static_cast<std::size_t>(count++)] = Attacker{kind, square};
    }
};

class Board {
  public:
    // The empty board.
    Board() { pieces_[0] = ~uint64_t{0}; }
    // The board of these squares: their sets and key in one pass.
    explicit Board(const Squares& squares) : squares_(squares) {
        for (int sq = 0; sq < 64; ++sq) {
            const SquareContent& s = squares_[Index(sq)];
            const uint64_t bit = uint64_t{1} << sq;
            const std::size_t code = PieceCode(s.side, s.kind);
            pieces_[code] |= bit;
            occupied_ |= s.kind != kEmpty ? bit : 0;
            marked_ |= s.passedMark != 0 ? bit : 0;
            key_ = static_cast<uint16_t>(key_ + KeyPart(sq, code, s.passedMark));
        }
    }

    const SquareContent& operator[](int sq) const { return squares_[Index(sq)]; }
    const Squares& squares() const { return squares_; }
    uint16_t key() const { return key_; }

    // The squares holding a piece of side and kind (kEmpty, kNoSide: the empty squares).
    uint64_t pieces(Side side, Kind kind) const { return pieces_[PieceCode(side, kind)]; }
    // The eight sets of side, indexed by kind.
    const uint64_t* sideSets(Side side) const { return pieces_.data() + PieceCode(side, kEmpty); }
    uint64_t occupied() const { return occupied_; }  // kind not empty
    uint64_t marked() const { return marked_; }      // passedMark not 0

    // Square sq gets a new record; the sets and the key follow.
    [[gnu::always_inline]] void put(int sq, const SquareContent& content) {
        SquareContent& s = squares_[Index(sq)];
        const uint64_t bit = uint64_t{1} << sq;
        const std::size_t was = PieceCode(s.side, s.kind);
        const std::size_t now = PieceCode(content.side, content.kind);
        pieces_[was] &= ~bit;
        pieces_[now] |= bit;
        occupied_ = (occupied_ & ~bit) | (content.kind != kEmpty ? bit : 0);
        marked_ = (marked_ & ~bit) | (content.passedMark != 0 ? bit : 0);
        key_ = static_cast<uint16_t>(key_ - KeyPart(sq, was, s.passedMark) +
                                     KeyPart(sq, now, content.passedMark));
        s = content;
    }

    // The same as putting the piece on from onto to and then an empty square on from, for a
    // board without marks (the move has just cleared them): neither square's key part then
    // depends on a mark, both marks stay 0, and the occupied set changes on both squares in
    // one step. from and to differ.
    [[gnu::always_inline]] void movePiece(int from, int to) {
        using board_key::kKeyParts;
        SquareContent& source = squares_[Index(from)];
        SquareContent& target = squares_[Index(to)];
        const std::size_t piece = PieceCode(source.side, source.kind);
        const std::size_t victim = PieceCode(target.side, target.kind);
        const uint64_t fromBit = uint64_t{1} << from;
        const uint64_t toBit = uint64_t{1} << to;
        pieces_[victim] &= ~toBit;
        pieces_[piece] ^= fromBit | toBit;  // holds from, and no longer to
        pieces_[0] |= fromBit;
        occupied_ = (occupied_ & ~(fromBit | toBit)) | (source.kind != kEmpty ? toBit : 0);
        key_ = static_cast<uint16_t>(key_ + kKeyParts[piece][Index(to)] -
                                     kKeyParts[piece][Index(from)] - kKeyParts[victim][Index(to)]);
        target.kind = source.kind;
        target.side = source.side;
        source.kind = kEmpty;
        source.side = kNoSide;
    }

    // The attack tests (chess/check_and_mate.cpp). Whether a piece of bySide attacks sq;
    // whether the king of side is attacked, the first king of side in image order when there
    // are several; every piece attacking it, in the order of the test's groups; whether side,
    // in check, is mated. A board without a king of side is a broken invariant.
    bool attacked(int sq, Side bySide) const;
    bool inCheck(Side side) const;
    AttackerList attackers(Side side) const;
    bool isMated(Side side) const;

  private:
    static constexpr std::size_t Index(int sq) { return static_cast<std::size_t>(sq); }
    // A square's piece code; kinds above 7 and sides above 3 do not occur.
    static constexpr std::size_t PieceCode(Side side, Kind kind) {
        return static_cast<std::size_t>((side & 3) * 8 + (kind & 7));
    }
    // What a square of the given piece code adds to the key; a marked square counts as empty.
    static uint16_t KeyPart(int sq, std::size_t code, uint8_t passedMark) {
        return passedMark == 1 ? 0 : board_key::kKeyParts[code][Index(sq)];
    }
    int kingSquare(Side side) const;

    Squares squares_{};
    std::array<uint64_t, 32> pieces_{};  // by piece code
    uint64_t occupied_ = 0;
    uint64_t marked_ = 0;
    uint16_t key_ = 0;
};

}  // namespace korva
