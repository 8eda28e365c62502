// Making a resolved move: the board changes, then the new position is tested (own king not
// attacked, check and mate marks true). A rejected move puts the board back exactly, so the
// en-passant mark of the previous move survives it.

#include <bit>

#include "chess/board_geometry.h"
#include "chess/check_lines.h"
#include "chess/position.h"

namespace korva {

namespace {

using namespace geometry;

// What each square a move changes held before its first change. Putting those back in the
// reverse order of the changes restores the board, and with it the piece sets and the key.
// Only the steps a move takes fill their part, so nothing here has a default value: a move
// that is made pays for none of it.
struct MoveUndo {
    struct Was {
        Kind kind;
        Side side;
        uint8_t passedMark;
        static Was Of(const SquareContent& s) { return Was{s.kind, s.side, s.passedMark}; }
        SquareContent content() const { return SquareContent{kind, side, passedMark}; }
    };
    bool enPassant;
    bool rookMoved;
    bool twoSteps;
    uint64_t marks;  // the marked squares the move cleared
    Was taken;       // the square of the pawn taken en passant
    Was piece;       // source
    Was victim;      // target
    Was rook;        // the rook's square
    Was rookTo;
    Was passed;
    // The marks change only in side and mark; only the marked squares are written.
    struct Mark {
        Side side;
        uint8_t passedMark;
    };
    Mark mark[64];
};

// The rook of a castling: from its corner to the square the king passed over.
int RookFrom(const ParsedMove& m) {
    return Square(File(m.castling == Castling::kKingSide ? 7 : 0), m.sourceRank).index();
}
int RookTo(const ParsedMove& m) {
    return Square(File(m.castling == Castling::kKingSide ? 5 : 3), m.sourceRank).index();
}
bool TwoSteps(const ParsedMove& m) {
    const int ranks = m.targetRank - m.sourceRank;
    return ranks == 2 || ranks == -2;
}

// The move on the board: the pawn taken en passant (behind the marked square it passed
// over), the marks of the previous move, the piece, the rook of a castling, the square a
// pawn passes over, the promotion, each square noted in undo before it changes. Gives whether
// the move takes en passant.
bool Change(Board& board, const ParsedMove& m, int source, int target, MoveUndo& undo) {
    const int behind = m.side == kWhite ? -8 : +8;  // towards the mover's back rank
    undo.enPassant = m.pieceKind == kPawn && m.captureMark && board[target].passedMark != 0;
    undo.rookMoved = false;
    undo.twoSteps = false;
    if (undo.enPassant) {
        undo.taken = MoveUndo::Was::Of(board[target + behind]);
        board.put(target + behind, SquareContent{kEmpty, kNoSide, undo.taken.passedMark});
    }
    undo.marks = board.marked();
    for (uint64_t marks = undo.marks; marks; marks &= marks - 1) {
        const int sq = std::countr_zero(marks);
        const SquareContent old = board[sq];
        undo.mark[sq] = MoveUndo::Mark{old.side, old.passedMark};
        board.put(sq, SquareContent{old.kind, kNoSide, 0});
    }
    undo.piece = MoveUndo::Was::Of(board[source]);
    undo.victim = MoveUndo::Was::Of(board[target]);
    if (source != target) {
        board.movePiece(source, target);  // the marks are gone
    } else {
        board.put(target, undo.piece.content());
        board.put(source, SquareContent{kEmpty, kNoSide, undo.piece.passedMark});
    }
    if (m.castling != Castling::kNone) {
        undo.rookMoved = true;
        const int from = RookFrom(m);
        const int to = RookTo(m);
        undo.rook = MoveUndo::Was::Of(board[from]);
        undo.rookTo = MoveUndo::Was::Of(board[to]);
        board.put(to, undo.rook.content());
        board.put(from, SquareContent{kEmpty, kNoSide, undo.rook.passedMark});
    }
    if (m.pieceKind == kPawn) {
        if (TwoSteps(m)) {
            undo.twoSteps = true;
            undo.passed = MoveUndo::Was::Of(board[source - behind]);
            board.put(source - behind, SquareContent{undo.passed.kind, m.side, 1});
        }
        if (m.promotion != kEmpty) {
            const SquareContent t = board[target];
            board.put(target, SquareContent{m.promotion, t.side, t.passedMark});
        }
    }
    return undo.enPassant;
}

// The promotion needs no entry of its own: the target's is put back after it. Out of line, as
// most moves made are not taken back.
[[gnu::noinline]] void TakeBack(Board& board, const ParsedMove& m, int source, int target,
                                const MoveUndo& undo) {
    const int behind = m.side == kWhite ? -8 : +8;
    if (undo.twoSteps) board.put(source - behind, undo.passed.content());
    if (undo.rookMoved) {
        board.put(RookFrom(m), undo.rook.content());
        board.put(RookTo(m), undo.rookTo.content());
    }
    board.put(source, undo.piece.content());
    board.put(target, undo.victim.content());
    for (uint64_t marks = undo.marks; marks; marks &= marks - 1) {
        const int sq = std::countr_zero(marks);
        board.put(sq, SquareContent{board[sq].kind, undo.mark[sq].side, undo.mark[sq].passedMark});
    }
    if (undo.enPassant) board.put(target + behind, undo.taken.content());
}

}  // namespace

MoveError Position::makeMove(const ParsedMove& m) {
    const Side mover = m.side;
    const Side opponent = Opponent(mover);
    const int source = m.source().index();
    const int target = m.target().index();
    MoveUndo undo;
    const bool enPassant = Change(board_, m, source, target, undo);

    // Is either king attacked now? When the last move made left the mover to move (or the
    // game has just begun), the opponent's king was not attacked before this move and it is
    // known whether the mover's was. A move of one piece then changes the attacks on a king
    // only through the piece that moved and through a line opened at its source square: a
    // test of those few squares gives the same answer as a full test. Castling and en passant
    // (more squares change), a king in check before, and a board set from outside get the
    // full tests.
    bool ownAttacked;
    bool check;
    if (checkKnownFor_ == mover && m.castling == Castling::kNone && !enPassant &&
        OneSquare(board_.pieces(mover, kKing)) && OneSquare(board_.pieces(opponent, kKing))) {
        // The kind now on the target: a promoted pawn attacks as its new kind.
        const KingsAttacked attacks =
            AttacksAfterMove(board_, mover, board_[target].kind, source, target, checkKnown_);
        ownAttacked = attacks.own;
        check = attacks.other;
    } else {
        ownAttacked = board_.inCheck(mover);
        check = !ownAttacked && board_.inCheck(opponent);
    }

    MoveError code = kNoMoveError;
    if (ownAttacked) {
        code = kKingIsChecked;
    } else if (check && !m.checkMark) {
        code = kCheckNotIndicated;
    } else if (!check && m.checkMark) {
        code = kKingNotChecked;
    } else if (m.checkMark) {
        const bool mated = board_.isMated(opponent);
        if (mated && !m.mateMark) code = kUnannouncedMate;
        if (!mated && m.mateMark) code = kKingNotMated;
    }
    if (code != kNoMoveError) {
        TakeBack(board_, m, source, target, undo);
        return code;
    }
    lastMove_ = m;
    moveMade(mover, m.pieceKind, Square(source), check);
    return kNoMoveError;
}

}  // namespace korva
