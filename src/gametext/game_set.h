#pragma once
// The GameSet: which games of the game table have matched the key line. One byte
// per game number over low..high, 0 for a non-member and 255 for a member. Membership never
// ends; there is no removal.
//
// A number outside low..high is a programming error: it asserts in a
// debug build; a release build ignores such an add and answers false for it.

#include <cassert>
#include <cstdint>
#include <vector>

namespace korva {

class GameSet {
  public:
    GameSet() = default;
    // Every number from low to high absent. An empty range (high below low) gives an empty
    // set; the run never creates one.
    GameSet(int32_t low, int32_t high)
        : low_(low),
          cells_(high >= low ? static_cast<std::size_t>(int64_t{high} - low + 1) : 0, 0) {}

    void add(int32_t n) {
        if (inRange(n)) cells_[static_cast<std::size_t>(int64_t{n} - low_)] = 255;
    }
    bool contains(int32_t n) const {
        return inRange(n) && cells_[static_cast<std::size_t>(int64_t{n} - low_)] > 0;
    }
    int32_t low() const { return low_; }
    std::size_t size() const { return cells_.size(); }
    // The cell of number n: 0 or 255.
    uint8_t cell(int32_t n) const {
        return inRange(n) ? cells_[static_cast<std::size_t>(int64_t{n} - low_)] : 0;
    }

  private:
    bool inRange(int32_t n) const {
        bool ok = int64_t{n} >= low_ && static_cast<uint64_t>(int64_t{n} - low_) < cells_.size();
        assert(ok && "GameSet: number outside low..high");
        return ok;
    }
    int32_t low_ = 0;
    std::vector<uint8_t> cells_;
};

inline GameSet CreateGameSet(int32_t low, int32_t high) {
    return GameSet(low, high);
}
inline void AddToGameSet(GameSet& set, int32_t n) {
    set.add(n);
}
inline bool InGameSet(const GameSet& set, int32_t n) {
    return set.contains(n);
}

}  // namespace korva
