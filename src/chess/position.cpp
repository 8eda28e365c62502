#include "chess/position.h"

#include <cstring>

#include "chess/board_geometry.h"

namespace korva {

namespace {

using geometry::Bit;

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

constexpr std::array<uint16_t, 193> kKeyWeights = BuildKeyWeights();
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

constexpr SquareFactors kFactors = BuildFactors();

// What a square adds to the key; a marked square counts as empty.
inline uint16_t KeyPart(std::size_t sq, const Square& s) {
    if (s.passedMark == 1) return 0;
    return static_cast<uint16_t>(s.kind * kFactors.kind[sq] + s.side * kFactors.side[sq]);
}

constexpr std::array<uint8_t, 8> kBackRank = {kRook, kKnight, kBishop, kQueen,
                                              kKing, kBishop, kKnight, kRook};

}  // namespace

const std::array<uint16_t, 193>& KeyWeights() {
    return kKeyWeights;
}

Position::Position(ErrorReporter& reporter) : reporter_(&reporter) {
    reset();
}

void Position::put(int index, const Square& square) {
    const auto i = static_cast<std::size_t>(index);
    Square& s = board_.squares[i];
    const uint64_t bit = Bit(index);
    board_.pieces[s.side & 3][s.kind & 7] &= ~bit;
    board_.pieces[square.side & 3][square.kind & 7] |= bit;
    board_.occupied = (board_.occupied & ~bit) | (square.kind != 0 ? bit : 0);
    board_.marked = (board_.marked & ~bit) | (square.passedMark != 0 ? bit : 0);
    board_.key = static_cast<uint16_t>(board_.key - KeyPart(i, s) + KeyPart(i, square));
    s = square;
}

void Position::setBoard(const std::array<Square, 64>& squares) {
    board_ = Board{};
    // The empty board's sets: every square is kind 0 of side 0.
    board_.pieces[0][0] = ~uint64_t{0};
    for (int i = 0; i < 64; ++i) put(i, squares[static_cast<std::size_t>(i)]);
}

void Position::reset() {
    halfmoveCount = 0;
    move.errorCode = 0;
    move.errorFlag = 0;
    kingSquare = {};
    castlingFlags = {};
    std::array<Square, 64> squares{};
    for (int file = 1; file <= 8; ++file) {
        const auto f = static_cast<std::size_t>(file - 1);
        squares[f] = Square{kBackRank[f], kWhite, 0};
        squares[8 + f] = Square{kPawn, kWhite, 0};
        squares[48 + f] = Square{kPawn, kBlack, 0};
        squares[56 + f] = Square{kBackRank[f], kBlack, 0};
    }
    setBoard(squares);
}

void Position::copyImage(BoardImage& dest, bool clearMarked) const {
    static_assert(sizeof(board_.squares) == kImageSize);
    std::memcpy(dest.data(), board_.squares.data(), kImageSize);
    if (!clearMarked) return;
    for (uint64_t m = board_.marked; m; m &= m - 1) {
        const auto sq = static_cast<std::size_t>(std::countr_zero(m));
        dest[sq * 3] = 0;
        dest[sq * 3 + 1] = 0;
        dest[sq * 3 + 2] = 0;
    }
}

uint16_t Position::positionKey() const {
    return board_.key;
}

void Position::lastCandidates(int16_t& count, std::array<SquareRef, 10>& list) const {
    count = candidateCount;
    list = candidates;
}

}  // namespace korva
