#pragma once
// Fixed tables of the 8 x 8 board, built at compile time, so that the rules walk lines and
// visit knight and king squares without bounds tests. A square is its index 0..63 in image
// order, rank * 8 + file with both from 0; a set of squares is a 64-bit word with bit i for
// square i.
//
// Directions, numbered as the rules scan them: the diagonals up-left, up-right, down-right,
// down-left (0..3), then the straight lines up, right, down, left (4..7). A ray is the list
// of squares from the one next to its origin to the edge of the board.

#include <array>
#include <bit>
#include <cstdint>

#include "chess/types.h"

namespace korva::geometry {

inline constexpr int FileOf(int sq) {
    return sq % 8;
}
inline constexpr int RankOf(int sq) {
    return sq / 8;
}
inline constexpr int IndexOf(int file, int rank) {
    return rank * 8 + file;
}
inline constexpr bool OnBoard(int file, int rank) {
    return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}
inline constexpr uint64_t Bit(int sq) {
    return uint64_t{1} << sq;
}

enum Direction : uint8_t {
    kUpLeft = 0,
    kUpRight = 1,
    kDownRight = 2,
    kDownLeft = 3,
    kUp = 4,
    kRight = 5,
    kDown = 6,
    kLeft = 7,
};

inline constexpr std::array<int8_t, 8> kDirFile = {-1, +1, +1, -1, 0, +1, 0, -1};
inline constexpr std::array<int8_t, 8> kDirRank = {+1, +1, -1, -1, +1, 0, -1, 0};
// Whether the square index grows along the direction (up-left +7, up-right +9, up +8,
// right +1): the nearest square of a set on such a ray is its lowest bit, else its highest.
inline constexpr std::array<bool, 8> kDirGrows = {true, true, false, false,
                                                  true, true, false, false};

// What the direction table holds for two squares on no common line. The ray masks have an
// empty ninth ray under this number, so that a walk "along" it finds nothing, without a test.
inline constexpr uint8_t kNoLine = 8;

// The eight neighbours in the order the king search and the mate test visit them:
// (+1,+1), (+1,0), (+1,-1), (0,-1), (-1,-1), (-1,0), (-1,+1), (0,+1).
inline constexpr std::array<uint8_t, 8> kKingOrder = {kUpRight,  kRight, kDownRight, kDown,
                                                      kDownLeft, kLeft,  kUpLeft,    kUp};
// The check test's adjacent squares: straight (up, right, down, left), then diagonal
// (+1,+1), (+1,-1), (-1,-1), (-1,+1).
inline constexpr std::array<uint8_t, 4> kAdjacentStraight = {kUp, kRight, kDown, kLeft};
inline constexpr std::array<uint8_t, 4> kAdjacentDiagonal = {kUpRight, kDownRight, kDownLeft,
                                                             kUpLeft};

// Knight jumps in the order every knight scan uses.
inline constexpr std::array<int8_t, 8> kKnightFile = {+1, +2, +2, +1, -1, -2, -2, -1};
inline constexpr std::array<int8_t, 8> kKnightRank = {+2, +1, -1, -2, -2, -1, +1, +2};

struct Tables {
    std::array<std::array<std::array<uint8_t, 7>, 8>, 64> ray{};  // squares, nearest first
    std::array<std::array<uint8_t, 8>, 64> rayLength{};
    std::array<std::array<uint64_t, 9>, 64> rayMask{};  // [kNoLine] empty
    std::array<uint64_t, 64> diagonalLines{};           // the four diagonal rays together
    std::array<uint64_t, 64> straightLines{};           // the four straight rays together
    std::array<std::array<uint8_t, 8>, 64> knight{};    // on-board knight squares, in order
    std::array<uint8_t, 64> knightCount{};
    std::array<uint64_t, 64> knightMask{};
    std::array<uint64_t, 64> kingMask{};
    // The direction from one square to another on one of its lines, or kNoLine.
    std::array<std::array<uint8_t, 64>, 64> direction{};
    // The squares from which a pawn of side (1 White, 2 Black) captures onto the square.
    std::array<std::array<uint64_t, 64>, 3> pawnAttackers{};
    // The squares a piece that does not slide attacks from a square: none (row 0), a White
    // pawn (1), a Black pawn (2), a knight (3), a king (4); stepRow picks the row by side and
    // kind.
    std::array<std::array<uint64_t, 64>, 5> stepAttacks{};
    std::array<std::array<uint8_t, 8>, 3> stepRow{};
    // Bit d set when a piece of the kind slides along direction d (never along kNoLine).
    std::array<uint16_t, 8> slides{};
};

inline constexpr Tables BuildTables() {
    Tables t;
    for (auto& row : t.direction) row.fill(kNoLine);
    for (std::size_t sq = 0; sq < 64; ++sq) {
        const int file = FileOf(static_cast<int>(sq));
        const int rank = RankOf(static_cast<int>(sq));
        // The square df files and dr ranks away, or 64 off the board.
        auto away = [&](int df, int dr) -> std::size_t {
            if (!OnBoard(file + df, rank + dr)) return 64;
            return static_cast<std::size_t>(IndexOf(file + df, rank + dr));
        };
        for (std::size_t d = 0; d < 8; ++d) {
            uint8_t n = 0;
            for (int step = 1;; ++step) {
                const std::size_t to = away(kDirFile[d] * step, kDirRank[d] * step);
                if (to == 64) break;
                t.ray[sq][d][n++] = static_cast<uint8_t>(to);
                t.direction[sq][to] = static_cast<uint8_t>(d);
                t.rayMask[sq][d] |= uint64_t{1} << to;
            }
            t.rayLength[sq][d] = n;
            (d < kUp ? t.diagonalLines[sq] : t.straightLines[sq]) |= t.rayMask[sq][d];
            if (n > 0) t.kingMask[sq] |= uint64_t{1} << t.ray[sq][d][0];
        }
        uint8_t n = 0;
        for (std::size_t k = 0; k < 8; ++k) {
            const std::size_t to = away(kKnightFile[k], kKnightRank[k]);
            if (to == 64) continue;
            t.knight[sq][n++] = static_cast<uint8_t>(to);
            t.knightMask[sq] |= uint64_t{1} << to;
        }
        t.knightCount[sq] = n;
        for (int df : {-1, +1}) {
            // A pawn captures forwards: White's from the rank below, Black's from above.
            if (const std::size_t below = away(df, -1); below != 64) {
                t.pawnAttackers[kWhite][sq] |= uint64_t{1} << below;
                t.stepAttacks[kBlack][sq] |= uint64_t{1} << below;
            }
            if (const std::size_t above = away(df, +1); above != 64) {
                t.pawnAttackers[kBlack][sq] |= uint64_t{1} << above;
                t.stepAttacks[kWhite][sq] |= uint64_t{1} << above;
            }
        }
        t.stepAttacks[3][sq] = t.knightMask[sq];
        t.stepAttacks[4][sq] = t.kingMask[sq];
    }
    for (Side side : {kWhite, kBlack}) {
        t.stepRow[side][kPawn] = side;
        t.stepRow[side][kKnight] = 3;
        t.stepRow[side][kKing] = 4;
    }
    t.slides[kBishop] = 0x0F;
    t.slides[kRook] = 0xF0;
    t.slides[kQueen] = 0xFF;
    return t;
}

inline constexpr Tables kTables = BuildTables();

// The square next to sq in direction d, or -1 off the board.
inline int Neighbour(int sq, int d) {
    const auto s = static_cast<std::size_t>(sq);
    const auto dir = static_cast<std::size_t>(d);
    return kTables.rayLength[s][dir] ? kTables.ray[s][dir][0] : -1;
}

// The nearest square of a non-empty set lying on a ray of direction d.
inline int Nearest(uint64_t onRay, int d) {
    return kDirGrows[static_cast<std::size_t>(d)] ? std::countr_zero(onRay)
                                                  : 63 - std::countl_zero(onRay);
}

// Whether a set holds exactly one square (without a population count, which the baseline
// instruction set lacks).
[[gnu::always_inline]] inline bool OneSquare(uint64_t set) {
    return set != 0 && (set & (set - 1)) == 0;
}

// The nearest square of a set on a ray, as a one-bit set (empty for an empty set), for a ray
// along which the index grows and for one along which it falls.
[[gnu::always_inline]] inline uint64_t LowestOf(uint64_t set) {
    return set & (~set + 1);
}
[[gnu::always_inline]] inline uint64_t HighestOf(uint64_t set) {
    return (uint64_t{1} << 63 >> std::countl_zero(set | 1)) & set;
}

// The nearest occupied square from sq along direction d, as a one-bit set (empty when the
// walk leaves the board).
[[gnu::always_inline]] inline uint64_t StopOn(uint64_t occupied, int sq, int d) {
    const uint64_t onRay =
        kTables.rayMask[static_cast<std::size_t>(sq)][static_cast<std::size_t>(d)] & occupied;
    return kDirGrows[static_cast<std::size_t>(d)] ? LowestOf(onRay) : HighestOf(onRay);
}

// The first occupied square of each of the four diagonal (or straight) walks from sq, as
// one set. No branch: every walk costs the same few word operations.
[[gnu::always_inline]] inline uint64_t DiagonalStops(uint64_t occupied, int sq) {
    const auto& ray = kTables.rayMask[static_cast<std::size_t>(sq)];
    return LowestOf(ray[kUpLeft] & occupied) | LowestOf(ray[kUpRight] & occupied) |
           HighestOf(ray[kDownRight] & occupied) | HighestOf(ray[kDownLeft] & occupied);
}
[[gnu::always_inline]] inline uint64_t StraightStops(uint64_t occupied, int sq) {
    const auto& ray = kTables.rayMask[static_cast<std::size_t>(sq)];
    return LowestOf(ray[kUp] & occupied) | LowestOf(ray[kRight] & occupied) |
           HighestOf(ray[kDown] & occupied) | HighestOf(ray[kLeft] & occupied);
}

// Whether the nearest occupied square from sq along direction d (kNoLine: none) is one of the
// set, without a branch: the nearest square's index is taken from both ends of the ray's
// occupied squares and the right one kept, as the direction varies too irregularly from call
// to call for a branch on it to be predicted.
[[gnu::always_inline]] inline bool NearestIsIn(uint64_t occupied, int sq, int d, uint64_t set) {
    const uint64_t onRay =
        kTables.rayMask[static_cast<std::size_t>(sq)][static_cast<std::size_t>(d)] & occupied;
    const int low = std::countr_zero(onRay | (uint64_t{1} << 63));
    const int high = 63 - std::countl_zero(onRay | 1);
    // Up-left, up-right, up and right (d & 2 clear) grow; chosen by a mask, not a branch.
    const int grows = ((d & 2) >> 1) - 1;  // all ones when growing
    const int nearest = (low & grows) | (high & ~grows);
    return (onRay != 0) & (((set >> nearest) & 1) != 0);
}

// The first occupied square along direction d from sq, or -1 when the walk leaves the board.
// A marked square has kind 0 and so counts as empty.
inline int FirstOccupied(uint64_t occupied, int sq, int d) {
    const uint64_t onRay =
        kTables.rayMask[static_cast<std::size_t>(sq)][static_cast<std::size_t>(d)] & occupied;
    return onRay ? Nearest(onRay, d) : -1;
}

}  // namespace korva::geometry
