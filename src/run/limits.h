#pragma once
// The bounds a run keeps: the interactive program's classic ones (ten search files, 4000
// games a file, 8000 in all), with their notices and messages, or none. Every phase that has
// a bound takes it from here. The stop summary has none: its lines take labels of as many
// characters as they need.

#include <cstdint>
#include <limits>

namespace korva {

struct Limits {
    bool classic = true;
    int32_t searchFiles = 10;
    int32_t gamesPerFile = 4000;
    int32_t games = 8000;

    static constexpr Limits Classic() { return Limits{}; }
    // No bound on what a run holds. The phases take it; the texts of 255 characters and the
    // reader's guard of a game's size are not bounds of this kind and stay.
    static constexpr Limits None() {
        constexpr int32_t kAny = std::numeric_limits<int32_t>::max();
        return Limits{false, kAny, kAny, kAny};
    }
};

}  // namespace korva
