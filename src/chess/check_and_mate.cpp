// Whether a side's king is attacked, and whether a side in check is mated. Both look along
// the lines from the king's square; the mate test moves the king about on the board and puts
// every byte back before it returns.

#include <bit>

#include "chess/board_geometry.h"
#include "chess/board_update.h"
#include "chess/position.h"
#include "console/error_reporter.h"

namespace korva {

namespace {

using namespace geometry;

constexpr char kLogicError[] = "9---Logic Error";

inline bool Holds(const Square& s, uint8_t kind, uint8_t side) {
    return s.kind == kind && s.side == side;
}

inline std::size_t Sz(int i) {
    return static_cast<std::size_t>(i);
}

inline SquareRef RefOf(int sq) {
    return SquareRef{static_cast<int16_t>(FileOf(sq)), static_cast<int16_t>(RankOf(sq))};
}

// Whether the first occupied square of one of the four walks from sq holds a piece of the
// set sliders.
inline bool SliderOnLines(uint64_t occupied, uint64_t sliders, int sq, int firstDir) {
    const uint64_t stops =
        firstDir == kUpLeft ? DiagonalStops(occupied, sq) : StraightStops(occupied, sq);
    return (stops & sliders) != 0;
}

// Whether a piece of bySide (its sets of pieces by kind in own) attacks the square, on a board
// with the squares occupied, leaving out the pieces on the squares removed.
inline bool AttackedWith(const uint64_t* own, uint64_t occupied, uint64_t removed, int sq,
                         uint8_t bySide) {
    const auto s = Sz(sq);
    const uint64_t keep = ~removed;
    if (kTables.knightMask[s] & own[kKnight] & keep) return true;
    if (kTables.pawnAttackers[bySide == kBlack ? kBlack : kWhite][s] & own[kPawn] & keep) {
        return true;
    }
    if (kTables.kingMask[s] & own[kKing] & keep) return true;
    // The walks only when a slider of the kind stands somewhere on those lines.
    const uint64_t diagonal = (own[kBishop] | own[kQueen]) & keep;
    if ((kTables.diagonalLines[s] & diagonal) && (DiagonalStops(occupied, sq) & diagonal)) {
        return true;
    }
    const uint64_t straight = (own[kRook] | own[kQueen]) & keep;
    return (kTables.straightLines[s] & straight) && (StraightStops(occupied, sq) & straight);
}

}  // namespace

// Whether a piece of bySide attacks the square: the same tests as the grouped scan of
// inCheck, for when only the answer is wanted.
bool Position::attacked(int sq, uint8_t bySide) const {
    return AttackedWith(sideSets(bySide), board_.occupied, 0, sq, bySide);
}

bool Position::inCheck(uint8_t side, bool listAll) {
    attackerCount = 0;
    const uint8_t enemy = Opponent(side);

    // The remembered king square is trusted only once the board confirms it; otherwise the
    // first king of side in image order. With one king of side on the board both are that
    // king's square.
    SquareRef& remembered = kingSquare[side == kBlack ? 1 : 0];
    const uint64_t kings = pieces(side, kKing);
    int king;
    if (OneSquare(kings)) {
        king = std::countr_zero(kings);
        remembered = RefOf(king);
    } else if (remembered.rank != 0 && OnBoard(remembered.file, remembered.rank) &&
               Holds(at(remembered.file, remembered.rank), kKing, side)) {
        king = IndexOf(remembered.file, remembered.rank);
    } else {
        if (kings == 0) reporter().Report(kLogicError, 999, 5019);
        king = std::countr_zero(kings);
        remembered = RefOf(king);
    }
    if (!listAll) return attacked(king, enemy);

    // The attacker list: five groups of tests in a fixed order, every attacker noted.
    const std::array<Square, 64>& board = squares();
    auto note = [&](int sq) {
        if (attackerCount < static_cast<int16_t>(attackers.size())) {
            attackers[Sz(attackerCount++)] =
                Attacker{board[Sz(sq)].kind, static_cast<int16_t>(FileOf(sq)),
                         static_cast<int16_t>(RankOf(sq))};
        }
    };
    bool found = false;
    for (int d = kUpLeft; d <= kLeft; ++d) {
        const int hit = FirstOccupied(occupied(), king, d);
        if (hit < 0) continue;
        const Square& q = board[Sz(hit)];
        const uint8_t other = d < kUp ? kBishop : kRook;
        if (q.side == enemy && (q.kind == other || q.kind == kQueen)) {
            note(hit);
            found = true;
        }
    }
    for (uint8_t d : kAdjacentStraight) {
        const int n = Neighbour(king, d);
        if (n >= 0 && Holds(board[Sz(n)], kKing, enemy)) {
            note(n);
            found = true;
        }
    }
    const int8_t pawnRank = enemy == kWhite ? -1 : +1;  // where an attacking pawn stands
    for (uint8_t d : kAdjacentDiagonal) {
        const int n = Neighbour(king, d);
        if (n < 0) continue;
        const Square& q = board[Sz(n)];
        if (q.side != enemy) continue;
        if (q.kind == kKing || (q.kind == kPawn && kDirRank[d] == pawnRank)) {
            note(n);
            found = true;
        }
    }
    for (uint8_t i = 0; i < kTables.knightCount[Sz(king)]; ++i) {
        const int n = kTables.knight[Sz(king)][i];
        if (Holds(board[Sz(n)], kKnight, enemy)) {
            note(n);
            found = true;
        }
    }
    return found;
}

bool Position::isMated(uint8_t side) {
    // The king: the last one of side met in image order.
    const uint64_t kings = pieces(side, kKing);
    if (kings == 0) reporter().Report(kLogicError, 999, 5040);
    const int king = 63 - std::countl_zero(kings);

    // Escape squares: the king stands on each neighbour not held by its own side in turn.
    if (OneSquare(kings)) {
        // With the one king of side, the test on the board so changed is whether the
        // opposing pieces, less one taken on the neighbour, attack it with the king's square
        // empty: no square needs to change.
        const uint8_t enemy = Opponent(side);
        const uint64_t withoutKing = occupied() & ~Bit(king);
        for (uint8_t d : kKingOrder) {
            const int n = Neighbour(king, d);
            if (n < 0 || squares()[Sz(n)].side == side) continue;
            if (!AttackedWith(sideSets(enemy), withoutKing | Bit(n), Bit(n), n, enemy)) {
                return false;
            }
        }
    } else {
        for (uint8_t d : kKingOrder) {
            const int n = Neighbour(king, d);
            if (n < 0) continue;
            const Square savedTo = squares()[Sz(n)];
            if (savedTo.side == side) continue;
            const Square savedFrom = squares()[Sz(king)];
            put(n, savedFrom);
            put(king, Square{kEmpty, kNoSide, savedFrom.passedMark});
            const bool escapeAttacked = inCheck(side, false);
            put(king, savedFrom);
            put(n, savedTo);
            if (!escapeAttacked) return false;
        }
    }

    inCheck(side, true);
    if (attackerCount < 1 || attackerCount > 16) reporter().Report(kLogicError, 999, 5050);
    if (attackerCount >= 2) return true;

    // The defender tests, for pieces of side, without regard to pins.
    const uint64_t* own = sideSets(side);
    const uint64_t occ = occupied();
    auto diagonalSlider = [&](int s) {
        return SliderOnLines(occ, own[kBishop] | own[kQueen], s, kUpLeft);
    };
    auto straightSlider = [&](int s) {
        return SliderOnLines(occ, own[kRook] | own[kQueen], s, kUp);
    };
    auto knight = [&](int s) { return (kTables.knightMask[Sz(s)] & own[kKnight]) != 0; };
    auto pawnCapture = [&](int s) {
        return (kTables.pawnAttackers[side == kBlack ? kBlack : kWhite][Sz(s)] & own[kPawn]) != 0;
    };
    // A pawn that steps onto the empty square: one square, or two from its starting rank
    // over an empty square.
    auto pawnAdvance = [&](int s) {
        if (occ & Bit(s)) return false;
        const int f = FileOf(s);
        const int r = RankOf(s);
        const int r1 = r + (side == kWhite ? -1 : +1);
        if (r1 >= 1 && r1 <= 8 && (own[kPawn] & Bit(IndexOf(f, r1)))) return true;
        const int start = side == kWhite ? 2 : 7;
        const int twoStepTarget = side == kWhite ? 4 : 5;
        return r == twoStepTarget && (own[kPawn] & Bit(IndexOf(f, start))) &&
               !(occ & Bit(IndexOf(f, r1)));
    };

    const Attacker& a = attackers[0];
    const int checker = IndexOf(a.file, a.rank);
    if (a.kind == kKnight || a.kind == kPawn) {
        return !(diagonalSlider(checker) || straightSlider(checker) || knight(checker) ||
                 pawnCapture(checker));
    }
    if (a.kind == kBishop || a.kind == kRook || a.kind == kQueen) {
        const int df = FileOf(king) - a.file;
        const int dr = RankOf(king) - a.rank;
        const bool aligned =
            (df == 0 && dr != 0) || (dr == 0 && df != 0) || (df != 0 && (df == dr || df == -dr));
        if (!aligned) reporter().Report(kLogicError, 999, 5030);
        const int stepFile = (df > 0) - (df < 0);
        const int stepRank = (dr > 0) - (dr < 0);
        // From the checker towards the king, the king's own square excluded.
        for (int f = a.file, r = a.rank; f != FileOf(king) || r != RankOf(king);
             f += stepFile, r += stepRank) {
            const int s = IndexOf(f, r);
            if (diagonalSlider(s) || straightSlider(s) || knight(s) || pawnAdvance(s)) {
                return false;
            }
            if (s == checker && pawnCapture(s)) return false;
        }
    }
    return true;
}

}  // namespace korva
