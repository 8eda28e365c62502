#pragma once
// The running number both reports put before each variation.

#include <cstdint>
#include <string>

namespace korva {

// The number modulo 100 in two characters, right-aligned (1 gives " 1", 99 gives "99", 100 gives "
// 0").
inline std::string RunningNumberText(int64_t n) {
    std::string text = std::to_string(n % 100);
    if (text.size() < 2) text.insert(0, 1, ' ');
    return text;
}

}  // namespace korva
