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
    static const Board initial = [] {
        Board b;
        for (int file = 0; file < 8; ++file) {
            const Kind piece = kBackRank[static_cast<std::size_t>(file)];
            b.put(file, SquareContent{piece, kWhite, 0});
            b.put(8 + file, SquareContent{kPawn, kWhite, 0});
            b.put(48 + file, SquareContent{kPawn, kBlack, 0});
            b.put(56 + file, SquareContent{piece, kBlack, 0});
        }
        return b;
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
    Board board;  // squares may be this position's own
    for (int i = 0; i < 64; ++i) board.put(i, squares[static_cast<std::size_t>(i)]);
    board_ = board;
    halfmoveCount_ = halfmoveCount;
    castlingFlags_ = flags;
    lastMove_ = ParsedMove{};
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

void Position::moveMade(Side mover, Kind kind, Square source, bool check) {
    ++halfmoveCount_;
    checkKnownFor_ = Opponent(mover);
    checkKnown_ = check;
    // A rook's first move from its corner before castling; a capture of a rook on its
    // square changes no flag of the captured side.
    CastlingFlags& flags = flagsOf(mover);
    if (kind == kCastlingPiece) {
        flags.castled = true;
    } else if (kind == kRook && !flags.castled && source.rank() == Rank::BackRankOf(mover)) {
        if (source.file() == File(0)) flags.aRookMoved = true;
        if (source.file() == File(7)) flags.hRookMoved = true;
    } else if (kind == kKing) {
        flags.kingMoved = true;
    }
}

}  // namespace korva
