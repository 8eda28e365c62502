// Making a resolved move: the board changes, then the new position is tested (own king not
// attacked, check and mate marks true). A rejected move puts the board back exactly, so the
// en-passant mark of the previous move survives it.

#include <bit>

#include "chess/board_geometry.h"
#include "chess/board_update.h"
#include "chess/move_error.h"
#include "chess/position.h"

namespace korva {

namespace {

using namespace geometry;

// Whether the line from king through square (if square lies on one of its lines) now ends
// at a slider of the right kind among diagonal (bishops, queens) or straight (rooks, queens).
inline bool LineThrough(uint64_t occupied, int king, int square, uint64_t diagonal,
                        uint64_t straight) {
    const uint8_t d =
        kTables.direction[static_cast<std::size_t>(king)][static_cast<std::size_t>(square)];
    if (d == kNoLine) return false;
    return (StopOn(occupied, king, d) & (d < kUp ? diagonal : straight)) != 0;
}

// Whether a piece of kind and side standing on from attacks square target.
inline bool PieceAttacks(uint64_t occupied, uint8_t kind, uint8_t side, int from, int target) {
    const auto t = static_cast<std::size_t>(target);
    switch (kind) {
        case kPawn:
            return (kTables.pawnAttackers[side == kBlack ? kBlack : kWhite][t] & Bit(from)) != 0;
        case kKnight:
            return (kTables.knightMask[t] & Bit(from)) != 0;
        case kKing:
            return (kTables.kingMask[t] & Bit(from)) != 0;
        case kBishop:
        case kRook:
        case kQueen: {
            const uint8_t d = kTables.direction[t][static_cast<std::size_t>(from)];
            if (d == kNoLine) return false;
            if ((d < kUp && kind == kRook) || (d >= kUp && kind == kBishop)) return false;
            return StopOn(occupied, target, d) == Bit(from);
        }
        default:
            return false;
    }
}

}  // namespace

void Position::makeMove() {
    ParsedMove& m = move;
    // Every square changed, with what it held, so that a rejected move can be taken back:
    // the captured pawn, the marks (one on any board built by moves), source and target, the
    // rook's two squares, the passed square and the promotion.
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
    const uint8_t mover = m.side;
    const uint8_t opponent = Opponent(mover);
    const int behind = mover == kWhite ? -8 : +8;  // one rank towards the mover's back rank
    const int source = IndexOf(m.sourceFile, m.sourceRank);
    const int target = IndexOf(m.targetFile, m.targetRank);

    // En passant: the pawn taken stands behind the marked square it passed over.
    const bool enPassant = m.pieceKind == kPawn && m.captureMark &&
                           squares()[static_cast<std::size_t>(target)].passedMark != 0;
    if (enPassant) {
        const Square& taken = squares()[static_cast<std::size_t>(target + behind)];
        change(target + behind, Square{kEmpty, kNoSide, taken.passedMark});
    }
    for (uint64_t marks = board_.marked; marks; marks &= marks - 1) {
        const int sq = std::countr_zero(marks);
        change(sq, Square{squares()[static_cast<std::size_t>(sq)].kind, kNoSide, 0});
    }
    const Square piece = squares()[static_cast<std::size_t>(source)];
    change(target, piece);
    change(source, Square{kEmpty, kNoSide, piece.passedMark});

    if (m.castling == 1 || m.castling == 2) {
        const int rookFrom = IndexOf(m.castling == 1 ? 8 : 1, m.sourceRank);
        const int rookTo = IndexOf(m.castling == 1 ? 6 : 4, m.sourceRank);
        const Square rook = squares()[static_cast<std::size_t>(rookFrom)];
        change(rookTo, rook);
        change(rookFrom, Square{kEmpty, kNoSide, rook.passedMark});
    }
    if (m.pieceKind == kPawn) {
        if (m.targetRank - m.sourceRank == 2 || m.sourceRank - m.targetRank == 2) {
            const int passed = source - behind;
            change(passed, Square{squares()[static_cast<std::size_t>(passed)].kind, mover, 1});
        }
        if (m.promotion != 0) {
            const Square& t = squares()[static_cast<std::size_t>(target)];
            change(target, Square{m.promotion, t.side, t.passedMark});
        }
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
    const uint64_t ownKings = pieces(mover, kKing);
    const uint64_t opponentKings = pieces(opponent, kKing);
    if (checkKnownFor_ == mover && m.castling == 0 && !enPassant && OneSquare(ownKings) &&
        OneSquare(opponentKings)) {
        const auto& own = board_.pieces[mover & 3];
        const auto& enemy = board_.pieces[opponent & 3];
        const uint64_t occ = occupied();
        if (m.pieceKind == kKing || checkKnown_) {
            ownAttacked = attacked(std::countr_zero(ownKings), opponent);
        } else {
            ownAttacked = LineThrough(occ, std::countr_zero(ownKings), source,
                                      enemy[kBishop] | enemy[kQueen], enemy[kRook] | enemy[kQueen]);
        }
        const int theirKing = std::countr_zero(opponentKings);
        const uint8_t kindNow = squares()[static_cast<std::size_t>(target)].kind;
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
        while (changes > 0) {
            const Undo& u = undo[--changes];
            put(u.index, Square{u.kind, u.side, u.passedMark});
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
