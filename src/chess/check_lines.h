#pragma once
// How a move that took one piece from one square to another finds out whether a king is
// attacked now, when it is known that it was not before: the moved piece itself, and a line
// opened at the square it left. The two tests do not branch on the line or the kind, as both
// vary too irregularly from move to move for a branch on them to be predicted.

#include <bit>
#include <cstdint>

#include "chess/board.h"
#include "chess/board_geometry.h"
#include "chess/types.h"

namespace korva::geometry {

// Whether the line from king through square (if square lies on one of its lines) now ends
// at a slider of the right kind among diagonal (bishops, queens) or straight (rooks, queens).
[[gnu::always_inline]] inline bool LineThrough(uint64_t occupied, int king, int square,
                                               uint64_t diagonal, uint64_t straight) {
    const uint8_t d =
        kTables.direction[static_cast<std::size_t>(king)][static_cast<std::size_t>(square)];
    const uint64_t straightLine = uint64_t{0} - ((d >> 2) & 1);  // all ones for d 4..7
    const uint64_t sliders = (diagonal & ~straightLine) | (straight & straightLine);
    // Mostly no slider of the kind stands on that line at all.
    const uint64_t onLine =
        kTables.rayMask[static_cast<std::size_t>(king)][static_cast<std::size_t>(d)] & sliders;
    return onLine != 0 && NearestIsIn(occupied, king, d, sliders);
}

// Whether a piece of kind and side standing on from attacks square target.
[[gnu::always_inline]] inline bool PieceAttacks(uint64_t occupied, Kind kind, Side side, int from,
                                                int target) {
    const auto f = static_cast<std::size_t>(from);
    const auto k = static_cast<std::size_t>(kind & 7);
    const uint8_t row = kTables.stepRow[side == kBlack ? kBlack : kWhite][k];
    const uint8_t d = kTables.direction[f][static_cast<std::size_t>(target)];
    const bool steps = (kTables.stepAttacks[row][f] & Bit(target)) != 0;
    const bool slides = ((kTables.slides[k] >> d) & 1) != 0;
    // The squares after from up to the target on their line (none off every line): the
    // target must be the first occupied one.
    const uint64_t upToTarget =
        kTables.rayMask[f][d] ^ kTables.rayMask[static_cast<std::size_t>(target)][d];
    return steps | (slides & ((upToTarget & occupied) == Bit(target)));
}

// Whether the kings are attacked after side moved a piece, now of kind, from source to
// target, when side has one king and the other side one, it was known whether side's king
// was attacked before (ownWasAttacked) and the other king was not: side's own king (a king
// that moved, or one attacked before, gets the full test), and the other king, which is
// looked at only when the move is otherwise allowed.
struct KingsAttacked {
    bool own;
    bool other;
};
[[gnu::always_inline]] inline KingsAttacked AttacksAfterMove(const Board& board, Side side,
                                                             Kind kind, int source, int target,
                                                             bool ownWasAttacked) {
    const Side opponent = side == kWhite ? kBlack : kWhite;
    const uint64_t* own = board.sideSets(side);
    const uint64_t* enemy = board.sideSets(opponent);
    const uint64_t occ = board.occupied();
    const int ownKing = std::countr_zero(own[kKing]);
    const bool ownAttacked = kind == kKing || ownWasAttacked
                                 ? board.attacked(ownKing, opponent)
                                 : LineThrough(occ, ownKing, source, enemy[kBishop] | enemy[kQueen],
                                               enemy[kRook] | enemy[kQueen]);
    const int theirKing = std::countr_zero(enemy[kKing]);
    // Both tests in every case, without a branch between them.
    const bool byPiece = PieceAttacks(occ, kind, side, target, theirKing);
    const bool byLine =
        LineThrough(occ, theirKing, source, own[kBishop] | own[kQueen], own[kRook] | own[kQueen]);
    const bool other = (!ownAttacked) & (byPiece | byLine);
    return {ownAttacked, other};
}

}  // namespace korva::geometry
