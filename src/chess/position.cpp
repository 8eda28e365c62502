/*
 * Puts a position into a known state, exports its board as bytes and plays a written move. Both
 * ways of setting the whole position replace board, count, flags and last move together, so none
 * of these survives from an earlier game. Playing a token stops at the first step that fails.
 */
#include "chess/position.h"

#include <bit>
#include <cstring>

namespace korva {

namespace {

constexpr std::array<Kind, 8> kBackRank = {kRook, kKnight, kBishop, kQueen,
                                           kKing, kBishop, kKnight, kRook};

}  // namespace

const std::array<uint16_t, 193>& KeyWeights() {
    return board_key::kKeyWeights;
}

void Position::reset() {
    // Built on the first call only; later resets copy the finished board.
    static const Board initial = [] {
        Squares squares{};
        for (std::size_t file = 0; file < 8; ++file) {
            squares[file] = SquareContent{kBackRank[file], kWhite, 0};
            squares[8 + file] = SquareContent{kPawn, kWhite, 0};
            squares[48 + file] = SquareContent{kPawn, kBlack, 0};
            squares[56 + file] = SquareContent{kBackRank[file], kBlack, 0};
        }
        return Board(squares);
    }();
    board_ = initial;
    halfmoveCount_ = 0;
    castlingFlags_ = {};
    lastMove_ = ParsedMove{};
    checkKnownFor_ = kWhite;  // White to move, not in check
    checkKnown_ = false;
}

void Position::setUp(const Squares& squares, int halfmoveCount,
                     const std::array<CastlingFlags, 2>& flags) {
    board_ = Board(squares);
    halfmoveCount_ = halfmoveCount;
    castlingFlags_ = flags;
    lastMove_ = ParsedMove{};
    // checkKnown_ may still hold an old answer; kNoSide marks it as not known.
    checkKnownFor_ = kNoSide;
}

void Position::setSquare(Square square, const SquareContent& content) {
    checkKnownFor_ = kNoSide;
    board_.put(square.index(), content);
}

void Position::copyImage(BoardImage& dest, bool clearMarked) const {
    static_assert(sizeof(Squares) == kImageSize);
    std::memcpy(dest.data(), board_.squares().data(), kImageSize);
    if (!clearMarked) return;
    // m &= m - 1 drops the lowest set bit, so each marked square is visited once; square 20 (e3)
    // clears bytes 60 to 62.
    for (uint64_t m = board_.marked(); m; m &= m - 1) {
        const auto at = static_cast<std::size_t>(std::countr_zero(m)) * 3;
        dest[at] = 0;
        dest[at + 1] = 0;
        dest[at + 2] = 0;
    }
}

MoveError Position::playToken(std::string_view token) {
    ParsedMove move = parseToken(token);
    if (move.errorCode != kNoMoveError) return move.errorCode;
    if (const MoveError e = resolveMove(move); e != kNoMoveError) return e;
    return makeMove(move);
}

}  // namespace korva
