#pragma once
// Small pieces the reports share.

#include <cstdint>
#include <string>

#include "run/game_table.h"

namespace korva {

// The running number both reports put before each variation: the number modulo 100 in two
// characters, right-aligned (1 gives " 1", 99 gives "99", 100 gives " 0").
inline std::string RunningNumberText(int n) {
    std::string text = std::to_string(n % 100);
    if (text.size() < 2) text.insert(0, 1, ' ');
    return text;
}

// The key of the position an entry reached after its halfmove h (1 <= h <= halfmoves).
inline uint16_t KeyAfterHalfmove(const GameEntry& entry, int h) {
    return entry.positionKeys[static_cast<std::size_t>(h - 1)];
}

}  // namespace korva
