// Making a resolved move: the board changes, then the new position is tested (own king not
// attacked, check and mate marks true). A rejected move puts the board back exactly, so the
// en-passant mark of the previous move survives it.

#include <bit>

#include "chess/attacks.h"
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
    const uint8_t mover = m.side;
    const uint8_t opponent = Opponent(mover);
    const int source = IndexOf(m.sourceFile, m.sourceRank);
    const int target = IndexOf(m.targetFile, m.targetRank);
    const bool enPassant = m.pieceKind == kPawn && m.captureMark &&
                           squares()[static_cast<std::size_t>(target)].passedMark != 0;
    // When the last move made left the mover to move (or the game has just begun), the board
    // was built by moves alone and it is known whether the mover's king is attacked. A plain
    // move with one king on each side is then tested before the board changes.
    if (checkKnownFor_ == mover && m.castling == 0 && !enPassant &&
        OneSquare(pieces(mover, kKing)) && OneSquare(pieces(opponent, kKing) & ~Bit(target))) {
        makePlainMove(source, target);
        return;
    }

    // Every square changed, with what it held, so that a rejected move can be taken back:
    // the captured pawn, the marks, source and target, the rook's two squares, the passed
    // square and the promotion.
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
    const int behind = mover == kWhite ? -8 : +8;  // one rank towards the mover's back rank

    // En passant: the pawn taken stands behind the marked square it passed over.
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

    // Castling, en passant, a board set from outside and more than one king: the full tests.
    const bool ownAttacked = inCheck(mover, false);
    const bool check = !ownAttacked && inCheck(opponent, false);
    uint8_t code = markTestCode(ownAttacked, check);
    if (code == kNoMoveError && m.checkMark) code = mateTestCode(opponent);
    if (code != kNoMoveError) {
        m.errorCode = code;
        m.errorFlag = 1;
        while (changes > 0) {
            const Undo& u = undo[--changes];
            put(u.index, Square{u.kind, u.side, u.passedMark});
        }
        return;
    }
    moveStands(check);
}

// A plain move (no castling, no en passant) on a board built by moves, one king on each
// side: its squares are few, so the attacks on either king are tested on the piece sets the
// move would leave, and the board changes only for a move that stands (or whose mate mark
// must be tested on the board). The mover's king was not attacked before the move unless the
// last move gave check, so a move of any other piece can expose it only along the line
// through its source square; the opponent's king was not attacked before, so the move can
// attack it only with the piece that moved or along a line opened at its source.
void Position::makePlainMove(int source, int target) {
    ParsedMove& m = move;
    const uint8_t mover = m.side;
    const uint8_t opponent = Opponent(mover);
    const uint64_t from = Bit(source);
    const uint64_t to = Bit(target);
    const auto& own = board_.pieces[mover & 3];
    const auto& enemy = board_.pieces[opponent & 3];
    const uint64_t occ = (occupied() & ~from) | to;
    const uint8_t moved = squares()[static_cast<std::size_t>(source)].kind;
    const uint8_t kindNow = m.pieceKind == kPawn && m.promotion != 0 ? m.promotion : moved;
    const int ownKing = moved == kKing ? target : std::countr_zero(own[kKing]);
    const int theirKing = std::countr_zero(enemy[kKing]);

    bool ownAttacked;
    if (m.pieceKind == kKing || checkKnown_) {
        ownAttacked = AttackedWith(enemy, occ, to, ownKing, opponent);
    } else {
        ownAttacked = LineThrough(occ, ownKing, source, (enemy[kBishop] | enemy[kQueen]) & ~to,
                                  (enemy[kRook] | enemy[kQueen]) & ~to);
    }
    // The mover's sliders after the move: the source square held only the piece that moves.
    const uint64_t ownDiagonal =
        ((own[kBishop] | own[kQueen]) & ~from) | (kindNow == kBishop || kindNow == kQueen ? to : 0);
    const uint64_t ownStraight =
        ((own[kRook] | own[kQueen]) & ~from) | (kindNow == kRook || kindNow == kQueen ? to : 0);
    const bool check =
        !ownAttacked && (PieceAttacks(occ, kindNow, mover, target, theirKing) ||
                         LineThrough(occ, theirKing, source, ownDiagonal, ownStraight));
    attackerCount = 0;

    uint8_t code = markTestCode(ownAttacked, check);
    if (code != kNoMoveError) {
        m.errorCode = code;
        m.errorFlag = 1;
        return;
    }
    if (!m.checkMark) {
        placePlainMove(source, target);
        moveStands(check);
        return;
    }
    // The mate test looks at the board itself.
    const Board saved = board_;
    placePlainMove(source, target);
    code = mateTestCode(opponent);
    if (code != kNoMoveError) {
        m.errorCode = code;
        m.errorFlag = 1;
        board_ = saved;
        return;
    }
    moveStands(check);
}

// The squares of a plain move: the marks cleared, the piece from source onto target (as the
// promoted kind), and for a two-square advance the mark on the square passed over. Once the
// marks are cleared no square holds one, so source and target change without the general
// bookkeeping of put.
void Position::placePlainMove(int source, int target) {
    const ParsedMove& m = move;
    Board& b = board_;
    for (uint64_t marks = b.marked; marks; marks &= marks - 1) {
        const int sq = std::countr_zero(marks);
        put(sq, Square{b.squares[static_cast<std::size_t>(sq)].kind, kNoSide, 0});
    }
    Square& from = b.squares[static_cast<std::size_t>(source)];
    Square& to = b.squares[static_cast<std::size_t>(target)];
    const Square piece = from;
    const Square taken = to;
    Square placed = piece;
    if (m.pieceKind == kPawn && m.promotion != 0) placed.kind = m.promotion;
    const uint64_t fromBit = Bit(source);
    const uint64_t toBit = Bit(target);
    b.pieces[piece.side & 3][piece.kind & 7] &= ~fromBit;
    b.pieces[kNoSide][kEmpty] |= fromBit;
    b.pieces[taken.side & 3][taken.kind & 7] &= ~toBit;
    b.pieces[placed.side & 3][placed.kind & 7] |= toBit;
    b.occupied = (b.occupied & ~fromBit) | toBit;
    b.key = static_cast<uint16_t>(b.key -
                                  board_update::KeyPart(static_cast<std::size_t>(source), piece) -
                                  board_update::KeyPart(static_cast<std::size_t>(target), taken) +
                                  board_update::KeyPart(static_cast<std::size_t>(target), placed));
    from = Square{};
    to = placed;
    if (m.pieceKind == kPawn &&
        (m.targetRank - m.sourceRank == 2 || m.sourceRank - m.targetRank == 2)) {
        const int passed = source + (m.side == kWhite ? 8 : -8);
        put(passed, Square{b.squares[static_cast<std::size_t>(passed)].kind, m.side, 1});
    }
}

// The code of the first of the tests on the new position that fails, mate aside: the
// mover's king attacked, a check without its mark, a check mark without a check.
uint8_t Position::markTestCode(bool ownAttacked, bool check) const {
    if (ownAttacked) return kKingIsChecked;
    if (check && !move.checkMark) return kCheckNotIndicated;
    if (!check && move.checkMark) return kKingNotChecked;
    return kNoMoveError;
}

// For a move with its check mark that gives check: whether the mate mark tells the truth.
uint8_t Position::mateTestCode(uint8_t opponent) {
    const bool mated = isMated(opponent);
    if (mated && !move.mateMark) return kUnannouncedMate;
    if (!mated && move.mateMark) return kKingNotMated;
    return kNoMoveError;
}

// The move stands: it is counted and the mover's castling flags change.
void Position::moveStands(bool check) {
    const ParsedMove& m = move;
    const uint8_t mover = m.side;
    ++halfmoveCount;
    checkKnownFor_ = Opponent(mover);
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
