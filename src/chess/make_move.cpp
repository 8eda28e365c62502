// Making a resolved move: the board changes, then the new position is tested (own king not
// attacked, check and mate marks true). A rejected move puts the board back exactly, so the
// en-passant mark of the previous move survives it.

#include <bit>

#include "chess/board_update.h"
#include "chess/move_error.h"
#include "chess/position.h"

namespace korva {

void Position::makeMove() {
    ParsedMove& m = move;
    // Every square changed, with what it held, so that a rejected move can be taken back:
    // at most the captured pawn, the marks (one on any board built by moves), source and
    // target, the rook's two squares, the passed square and the promotion.
    struct Undo {
        uint8_t index, kind, side, passedMark;
    };
    Undo undo[64 + 8];
    int changes = 0;
    auto change = [&](int sq, const Square& square) {
        const Square& old = squares()[static_cast<std::size_t>(sq)];
        undo[changes++] = Undo{static_cast<uint8_t>(sq), old.kind, old.side, old.passedMark};
        put(sq, square);
    };
    auto changeAt = [&](int file, int rank, const Square& square) {
        change((rank - 1) * 8 + (file - 1), square);
    };
    const uint8_t mover = m.side;
    const uint8_t opponent = Opponent(mover);
    const int behind = mover == kWhite ? -1 : +1;  // towards the mover's own back rank

    // En passant: the pawn taken stands behind the marked square it passed over.
    if (m.pieceKind == kPawn && m.captureMark && at(m.targetFile, m.targetRank).passedMark != 0) {
        const Square& taken = at(m.targetFile, m.targetRank + behind);
        changeAt(m.targetFile, m.targetRank + behind, Square{kEmpty, kNoSide, taken.passedMark});
    }
    for (uint64_t marks = board_.marked; marks; marks &= marks - 1) {
        const int sq = std::countr_zero(marks);
        change(sq, Square{squares()[static_cast<std::size_t>(sq)].kind, kNoSide, 0});
    }
    const Square piece = at(m.sourceFile, m.sourceRank);
    changeAt(m.targetFile, m.targetRank, piece);
    changeAt(m.sourceFile, m.sourceRank, Square{kEmpty, kNoSide, piece.passedMark});

    const int b = m.sourceRank;
    if (m.castling == 1 || m.castling == 2) {
        const int rookFrom = m.castling == 1 ? 8 : 1;
        const int rookTo = m.castling == 1 ? 6 : 4;
        const Square rook = at(rookFrom, b);
        changeAt(rookTo, b, rook);
        changeAt(rookFrom, b, Square{kEmpty, kNoSide, rook.passedMark});
    }
    if (m.pieceKind == kPawn) {
        if (m.targetRank - m.sourceRank == 2 || m.sourceRank - m.targetRank == 2) {
            const int passedRank = m.sourceRank - behind;
            changeAt(m.sourceFile, passedRank, Square{at(m.sourceFile, passedRank).kind, mover, 1});
        }
        if (m.promotion != 0) {
            const Square& t = at(m.targetFile, m.targetRank);
            changeAt(m.targetFile, m.targetRank, Square{m.promotion, t.side, t.passedMark});
        }
    }

    uint8_t code = kNoMoveError;
    if (inCheck(mover, false)) {
        code = kKingIsChecked;
    } else {
        const bool check = inCheck(opponent, false);
        if (check && !m.checkMark) {
            code = kCheckNotIndicated;
        } else if (!check && m.checkMark) {
            code = kKingNotChecked;
        } else if (m.checkMark) {
            const bool mated = isMated(opponent);
            if (mated && !m.mateMark) code = kUnannouncedMate;
            if (!mated && m.mateMark) code = kKingNotMated;
        }
    }
    if (code != kNoMoveError) {
        m.errorCode = code;
        m.errorFlag = 1;
        while (changes > 0) {
            const Undo& u = undo[--changes];
            put(u.index, Square{u.kind, u.side, u.passedMark});
        }
        return;
    }

    ++halfmoveCount;
    CastlingFlags& flags = castlingFlags[mover == kBlack ? 1 : 0];
    if (m.pieceKind == kCastlingPiece) {
        flags.castled = 1;
    } else if (m.pieceKind == kRook && !flags.castled &&
               m.sourceRank == (mover == kWhite ? 1 : 8)) {
        if (m.sourceFile == 1) flags.aRookMoved = 1;
        if (m.sourceFile == 8) flags.hRookMoved = 1;
    } else if (m.pieceKind == kKing) {
        flags.kingMoved = 1;
    }
}

}  // namespace korva
