// Whether a side's king is attacked, and whether a side in check is mated. Both look along
// the lines from the king's square; neither changes the board (the mate test tries the
// king's steps on the sets of squares, or on a copy of the board).

#include <bit>

#include "chess/board.h"
#include "chess/board_geometry.h"
#include "chess/broken_invariant.h"

namespace korva {

namespace {

using namespace geometry;

inline std::size_t Sz(int i) {
    return static_cast<std::size_t>(i);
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
                         Side bySide) {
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

// The same tests as the grouped scan of attackers, for when only the answer is wanted.
bool Board::attacked(int sq, Side bySide) const {
    return AttackedWith(sideSets(bySide), occupied_, 0, sq, bySide);
}

// The king of side: the first in image order.
int Board::kingSquare(Side side) const {
    const uint64_t kings = pieces(side, kKing);
    if (kings == 0) LogicError(5019);
    return std::countr_zero(kings);
}

bool Board::inCheck(Side side) const {
    return attacked(kingSquare(side), Opponent(side));
}

// Five groups of tests in a fixed order, every attacker noted.
AttackerList Board::attackers(Side side) const {
    const int king = kingSquare(side);
    const Side enemy = Opponent(side);
    AttackerList list;
    for (int d = kUpLeft; d <= kLeft; ++d) {
        const int hit = FirstOccupied(occupied_, king, d);
        if (hit < 0) continue;
        const SquareContent& q = squares_[Sz(hit)];
        const Kind other = d < kUp ? kBishop : kRook;
        if (q.side == enemy && (q.kind == other || q.kind == kQueen)) list.add(q.kind, Square(hit));
    }
    for (uint8_t d : kAdjacentStraight) {
        const int n = Neighbour(king, d);
        if (n >= 0 && squares_[Sz(n)].holds(kKing, enemy)) list.add(kKing, Square(n));
    }
    const int8_t pawnRank = enemy == kWhite ? -1 : +1;  // where an attacking pawn stands
    for (uint8_t d : kAdjacentDiagonal) {
        const int n = Neighbour(king, d);
        if (n < 0) continue;
        const SquareContent& q = squares_[Sz(n)];
        if (q.side != enemy) continue;
        if (q.kind == kKing || (q.kind == kPawn && kDirRank[d] == pawnRank)) {
            list.add(q.kind, Square(n));
        }
    }
    for (uint8_t i = 0; i < kTables.knightCount[Sz(king)]; ++i) {
        const int n = kTables.knight[Sz(king)][i];
        if (squares_[Sz(n)].holds(kKnight, enemy)) list.add(kKnight, Square(n));
    }
    return list;
}

bool Board::isMated(Side side) const {
    // The king: the last one of side met in image order.
    const uint64_t kings = pieces(side, kKing);
    if (kings == 0) LogicError(5040);
    const int king = 63 - std::countl_zero(kings);

    // Escape squares: the king stands on each neighbour not held by its own side in turn.
    if (OneSquare(kings)) {
        // With the one king of side, the test on the board so changed is whether the
        // opposing pieces, less one taken on the neighbour, attack it with the king's square
        // empty: no square needs to change.
        const Side enemy = Opponent(side);
        const uint64_t withoutKing = occupied_ & ~Bit(king);
        for (uint8_t d : kKingOrder) {
            const int n = Neighbour(king, d);
            if (n < 0 || squares_[Sz(n)].side == side) continue;
            if (!AttackedWith(sideSets(enemy), withoutKing | Bit(n), Bit(n), n, enemy)) {
                return false;
            }
        }
    } else {
        for (uint8_t d : kKingOrder) {
            const int n = Neighbour(king, d);
            if (n < 0 || squares_[Sz(n)].side == side) continue;
            Board stepped = *this;
            stepped.put(n, squares_[Sz(king)]);
            stepped.put(king, SquareContent{kEmpty, kNoSide, squares_[Sz(king)].passedMark});
            if (!stepped.inCheck(side)) return false;
        }
    }

    const AttackerList checkers = attackers(side);
    if (checkers.count < 1 || checkers.count > 16) LogicError(5050);
    if (checkers.count >= 2) return true;

    // The defender tests, for pieces of side, without regard to pins.
    const uint64_t* own = sideSets(side);
    const uint64_t occ = occupied_;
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
        if (r1 >= 0 && r1 < 8 && (own[kPawn] & Bit(IndexOf(f, r1)))) return true;
        const int start = Rank::PawnRankOf(side).index();
        const int twoStepTarget = start + (side == kWhite ? 2 : -2);
        return r == twoStepTarget && (own[kPawn] & Bit(IndexOf(f, start))) &&
               !(occ & Bit(IndexOf(f, r1)));
    };

    const Attacker& a = checkers.entries[0];
    const int checker = a.square.index();
    if (a.kind == kKnight || a.kind == kPawn) {
        return !(diagonalSlider(checker) || straightSlider(checker) || knight(checker) ||
                 pawnCapture(checker));
    }
    if (a.kind == kBishop || a.kind == kRook || a.kind == kQueen) {
        const int df = FileOf(king) - FileOf(checker);
        const int dr = RankOf(king) - RankOf(checker);
        const bool aligned =
            (df == 0 && dr != 0) || (dr == 0 && df != 0) || (df != 0 && (df == dr || df == -dr));
        if (!aligned) LogicError(5030);
        const int step = ((dr > 0) - (dr < 0)) * 8 + ((df > 0) - (df < 0));
        // From the checker towards the king, the king's own square excluded.
        for (int s = checker; s != king; s += step) {
            if (diagonalSlider(s) || straightSlider(s) || knight(s) || pawnAdvance(s)) {
                return false;
            }
            if (s == checker && pawnCapture(s)) return false;
        }
    }
    return true;
}

}  // namespace korva
