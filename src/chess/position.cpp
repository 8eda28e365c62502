#include "chess/position.h"

#include <cstring>

#include "chess/board_geometry.h"
#include "chess/board_update.h"

namespace korva {

namespace {

constexpr std::array<uint8_t, 8> kBackRank = {kRook, kKnight, kBishop, kQueen,
                                              kKing, kBishop, kKnight, kRook};

}  // namespace

const std::array<uint16_t, 193>& KeyWeights() {
    return board_update::kKeyWeights;
}

Position::Position(ErrorReporter& reporter) : reporter_(&reporter) {
    reset();
}

void Position::setSquare(int file, int rank, const Square& square) {
    checkKnownFor_ = kNoSide;
    put(static_cast<int>(Index(file, rank)), square);
}

void Position::setBoard(const std::array<Square, 64>& squares) {
    checkKnownFor_ = kNoSide;
    board_ = Board{};
    // The empty board's sets: every square is kind 0 of side 0.
    board_.pieces[0] = ~uint64_t{0};
    for (int i = 0; i < 64; ++i) put(i, squares[static_cast<std::size_t>(i)]);
}

void Position::reset() {
    halfmoveCount = 0;
    move.errorCode = 0;
    move.errorFlag = 0;
    kingSquare = {};
    castlingFlags = {};
    static const Board initial = [] {
        Board b;
        b.pieces[0] = ~uint64_t{0};
        for (int file = 1; file <= 8; ++file) {
            const uint8_t piece = kBackRank[static_cast<std::size_t>(file - 1)];
            PutInto(b, file - 1, Square{piece, kWhite, 0});
            PutInto(b, 8 + file - 1, Square{kPawn, kWhite, 0});
            PutInto(b, 48 + file - 1, Square{kPawn, kBlack, 0});
            PutInto(b, 56 + file - 1, Square{piece, kBlack, 0});
        }
        return b;
    }();
    board_ = initial;
    checkKnownFor_ = kWhite;  // White to move, not in check
    checkKnown_ = false;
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

void Position::lastCandidates(int16_t& count, std::array<SquareRef, 10>& list) const {
    count = candidateCount;
    list = candidates;
}

}  // namespace korva
