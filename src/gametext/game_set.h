#pragma once
// Which games of the game table have matched the key line: one byte per game number,
// 0 or 255, over low..high. Membership never ends.

#include <cassert>
#include <cstdint>
#include <vector>

namespace korva {

class GameSet {
public:
    GameSet() = default;
    GameSet(int32_t low, int32_t high)
        : low_(low), cells_(high >= low ? static_cast<std::size_t>(high - low + 1) : 0, 0) {}

    void add(int32_t n) { cells_[index(n)] = 255; }
    bool contains(int32_t n) const { return cells_[index(n)] > 0; }
    int32_t low() const { return low_; }
    std::size_t size() const { return cells_.size(); }

private:
    std::size_t index(int32_t n) const {
        assert(n >= low_ && static_cast<std::size_t>(n - low_) < cells_.size());
        return static_cast<std::size_t>(n - low_);
    }
    int32_t low_ = 0;
    std::vector<uint8_t> cells_;
};

inline GameSet CreateGameSet(int32_t low, int32_t high) { return GameSet(low, high); }
inline void AddToGameSet(GameSet& set, int32_t n) { set.add(n); }
inline bool InGameSet(const GameSet& set, int32_t n) { return set.contains(n); }

}  // namespace korva
