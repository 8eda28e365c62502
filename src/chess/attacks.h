#pragma once
// Whether a square is attacked, from the piece sets of the attacking side and the occupied
// squares alone, so that the test can be asked of a board a move would leave without
// changing the board first.

#include <array>
#include <cstdint>

#include "chess/board_geometry.h"

namespace korva::geometry {

// Whether a piece of bySide (its sets of pieces by kind in own) attacks the square, on a board
// with the squares occupied, leaving out the pieces on the squares removed.
inline bool AttackedWith(const std::array<uint64_t, 8>& own, uint64_t occupied, uint64_t removed,
                         int sq, uint8_t bySide) {
    const auto s = static_cast<std::size_t>(sq);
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

}  // namespace korva::geometry
