// Making a resolved move: the board changes, then the new position is tested (own king not
// attacked, check and mate marks true). A rejected move puts the board back exactly, so the
// en-passant mark of the previous move survives it.
//
// Most moves take one piece from one square to another on a board without marks; that path
// is kept short. En passant, the marks of the previous move, castling, the two-step advance
// and promotion go through the general change, out of line, as does taking a move back.

#include <bit>

#include "chess/board_geometry.h"
#include "chess/board_update.h"
#include "chess/check_lines.h"
#include "chess/move_error.h"
#include "chess/position.h"

namespace korva {

using namespace geometry;

// What each square a move changes held before its first change. Putting those back in the
// reverse order of the changes restores the board, and with it the piece sets and the key.
// Only the steps a move takes fill their part, so nothing here has a default value: a plain
// move pays for none of it.
struct MoveUndo {
    struct Was {
        uint8_t kind, side, passedMark;
        static Was Of(const Square& s) { return Was{s.kind, s.side, s.passedMark}; }
        Square square() const { return Square{kind, side, passedMark}; }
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
        uint8_t side, passedMark;
    };
    Mark mark[64];
};

struct MoveSteps {
    // Any move: the pawn taken en passant (behind the marked square it passed over), the
    // marks of the previous move, the piece, the rook of a castling, the square a pawn passes
    // over, the promotion, each square noted in undo before it changes. Gives whether the
    // move takes en passant.
    [[gnu::noinline]] static bool Change(Position& p, MoveUndo& undo) {
        const ParsedMove& m = p.move;
        const std::array<Square, 64>& board = p.board_.squares;
        const int behind = m.side == kWhite ? -8 : +8;  // towards the mover's back rank
        const int source = IndexOf(m.sourceFile, m.sourceRank);
        const int target = IndexOf(m.targetFile, m.targetRank);
        undo.enPassant = m.pieceKind == kPawn && m.captureMark &&
                         board[static_cast<std::size_t>(target)].passedMark != 0;
        undo.rookMoved = false;
        undo.twoSteps = false;
        if (undo.enPassant) {
            undo.taken = MoveUndo::Was::Of(board[static_cast<std::size_t>(target + behind)]);
            p.put(target + behind, Square{kEmpty, kNoSide, undo.taken.passedMark});
        }
        undo.marks = p.board_.marked;
        for (uint64_t marks = undo.marks; marks; marks &= marks - 1) {
            const int sq = std::countr_zero(marks);
            const Square old = board[static_cast<std::size_t>(sq)];
            undo.mark[sq] = MoveUndo::Mark{old.side, old.passedMark};
            p.put(sq, Square{old.kind, kNoSide, 0});
        }
        undo.piece = MoveUndo::Was::Of(board[static_cast<std::size_t>(source)]);
        undo.victim = MoveUndo::Was::Of(board[static_cast<std::size_t>(target)]);
        if (source != target) {
            p.movePiece(source, target);  // the marks are gone
        } else {
            p.put(target, undo.piece.square());
            p.put(source, Square{kEmpty, kNoSide, undo.piece.passedMark});
        }
        if (m.castling == 1 || m.castling == 2) {
            undo.rookMoved = true;
            const int from = RookFrom(m);
            const int to = RookTo(m);
            undo.rook = MoveUndo::Was::Of(board[static_cast<std::size_t>(from)]);
            undo.rookTo = MoveUndo::Was::Of(board[static_cast<std::size_t>(to)]);
            p.put(to, undo.rook.square());
            p.put(from, Square{kEmpty, kNoSide, undo.rook.passedMark});
        }
        if (m.pieceKind == kPawn) {
            if (TwoSteps(m)) {
                undo.twoSteps = true;
                undo.passed = MoveUndo::Was::Of(board[static_cast<std::size_t>(source - behind)]);
                p.put(source - behind, Square{undo.passed.kind, m.side, 1});
            }
            if (m.promotion != 0) {
                const Square t = board[static_cast<std::size_t>(target)];
                p.put(target, Square{m.promotion, t.side, t.passedMark});
            }
        }
        return undo.enPassant;
    }

    // The promotion needs no entry of its own: the target's is put back after it.
    [[gnu::noinline]] static void TakeBack(Position& p, const MoveUndo& undo) {
        const ParsedMove& m = p.move;
        const int source = IndexOf(m.sourceFile, m.sourceRank);
        const int target = IndexOf(m.targetFile, m.targetRank);
        const int behind = m.side == kWhite ? -8 : +8;
        if (undo.twoSteps) p.put(source - behind, undo.passed.square());
        if (undo.rookMoved) {
            p.put(RookFrom(m), undo.rook.square());
            p.put(RookTo(m), undo.rookTo.square());
        }
        p.put(source, undo.piece.square());
        p.put(target, undo.victim.square());
        for (uint64_t marks = undo.marks; marks; marks &= marks - 1) {
            const int sq = std::countr_zero(marks);
            const Square& now = p.board_.squares[static_cast<std::size_t>(sq)];
            p.put(sq, Square{now.kind, undo.mark[sq].side, undo.mark[sq].passedMark});
        }
        if (undo.enPassant) p.put(target + behind, undo.taken.square());
    }

    // A plain move taken back: the piece returns, the victim (unmarked) comes back.
    [[gnu::noinline]] static void TakeBackPlain(Position& p, int source, int target,
                                                uint8_t victimKind, uint8_t victimSide) {
        p.put(source, p.board_.squares[static_cast<std::size_t>(target)]);
        p.put(target, Square{victimKind, victimSide, 0});
    }

    static int RookFrom(const ParsedMove& m) {
        return IndexOf(m.castling == 1 ? 8 : 1, m.sourceRank);
    }
    static int RookTo(const ParsedMove& m) {
        return IndexOf(m.castling == 1 ? 6 : 4, m.sourceRank);
    }
    static bool TwoSteps(const ParsedMove& m) {
        return m.targetRank - m.sourceRank == 2 || m.sourceRank - m.targetRank == 2;
    }
};

void Position::makeMove() {
    ParsedMove& m = move;
    const uint8_t mover = m.side;
    const uint8_t opponent = Opponent(mover);
    const int source = IndexOf(m.sourceFile, m.sourceRank);
    const int target = IndexOf(m.targetFile, m.targetRank);

    // The plain move, most moves: one piece from one square to another, on a board without
    // marks (so no en passant either), no castling, no two-step advance, no promotion. Its
    // victim is all it needs to be taken back.
    const bool plain = board_.marked == 0 && m.castling == 0 && source != target &&
                       (m.pieceKind != kPawn || (m.promotion == 0 && !MoveSteps::TwoSteps(m)));
    bool enPassant = false;
    MoveUndo undo;
    const uint8_t victimKind = board_.squares[static_cast<std::size_t>(target)].kind;
    const uint8_t victimSide = board_.squares[static_cast<std::size_t>(target)].side;
    if (plain) {
        movePiece(source, target);
    } else {
        enPassant = MoveSteps::Change(*this, undo);
    }

    // Is either king attacked now? When the last move made left the mover to move (or the
    // game has just begun), the opponent's king was not attacked before this move and it is
    // known whether the mover's was. A plain move then changes the attacks on a king only
    // through the piece that moved and through a line opened at its source square: a test
    // of those few squares gives the same answer as a full test. Castling and en passant
    // (more squares change), a king in check before, and a board set from outside get the
    // full tests.
    bool ownAttacked;
    bool check;
    const uint64_t* own = sideSets(mover);
    const uint64_t* enemy = sideSets(opponent);
    const uint64_t ownKings = own[kKing];
    const uint64_t opponentKings = enemy[kKing];
    if (checkKnownFor_ == mover && m.castling == 0 && !enPassant && OneSquare(ownKings) &&
        OneSquare(opponentKings)) {
        const uint64_t occ = occupied();
        if (m.pieceKind == kKing || checkKnown_) {
            ownAttacked = attacked(std::countr_zero(ownKings), opponent);
        } else {
            ownAttacked = LineThrough(occ, std::countr_zero(ownKings), source,
                                      enemy[kBishop] | enemy[kQueen], enemy[kRook] | enemy[kQueen]);
        }
        const int theirKing = std::countr_zero(opponentKings);
        const uint8_t kindNow = board_.squares[static_cast<std::size_t>(target)].kind;
        check = !ownAttacked && (PieceAttacks(occ, kindNow, mover, target, theirKing) ||
                                 LineThrough(occ, theirKing, source, own[kBishop] | own[kQueen],
                                             own[kRook] | own[kQueen]));
        attackerCount = 0;
    } else {
        ownAttacked = inCheck(mover, false);
        check = !ownAttacked && inCheck(opponent, false);
    }

    uint8_t code = kNoMoveError;
    if (ownAttacked) {
        code = kKingIsChecked;
    } else if (check && !m.checkMark) {
        code = kCheckNotIndicated;
    } else if (!check && m.checkMark) {
        code = kKingNotChecked;
    } else if (m.checkMark) {
        const bool mated = isMated(opponent);
        if (mated && !m.mateMark) code = kUnannouncedMate;
        if (!mated && m.mateMark) code = kKingNotMated;
    }
    if (code != kNoMoveError) {
        m.errorCode = code;
        m.errorFlag = 1;
        if (plain) {
            MoveSteps::TakeBackPlain(*this, source, target, victimKind, victimSide);
        } else {
            MoveSteps::TakeBack(*this, undo);
        }
        return;
    }

    ++halfmoveCount;
    checkKnownFor_ = opponent;
    checkKnown_ = check;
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
