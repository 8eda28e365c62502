#pragma once
// Transposition matching: from the key line's last halfmove back to its first, every game
// not yet matched whose position after h halfmoves is one of the targets of h matches there,
// and h becomes its match depth. The targets of the last halfmove are the key line's final
// position; the targets of h - 1 are the distinct positions that the games matched so far
// had after h - 1 halfmoves. A game whose text no longer replays as it did at indexing is
// thrown as a MatchingInconsistency.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "chess/types.h"
#include "gametext/game_set.h"
#include "run/indexed_games.h"
#include "run/key_line.h"
#include "run/worker_pool.h"

namespace korva {

class NoticeSink;
class Position;

// 24 MiB: 8000 games matched at halfmove 98.
inline constexpr std::size_t kMatchImageBudget = std::size_t{24} << 20;

// What the matching gives: the halfmove at which each indexed game matched, 0 for a game
// that never did.
struct Matches {
    std::vector<int32_t> depths;  // game n's is depths[n - 1]

    int32_t depthOf(int64_t n) const { return depths[static_cast<std::size_t>(n - 1)]; }
    bool matched(int64_t n) const { return depthOf(n) > 0; }
};

// The whole backward loop; its " Working on Halfmove h" lines go to progress. imageBudget
// bounds the bytes of packed boards the matching keeps of its matched games in all; beyond
// it, the targets of a game are found by replaying it.
// The games' work is done on the pool's threads (none: on the calling thread), with the same
// result.
Matches MatchHalfmoves(const KeyLine& key, const IndexedGames& games, Position& position,
                       NoticeSink& progress, std::size_t imageBudget = kMatchImageBudget,
                       WorkerPool* pool = nullptr);

// The loop's steps, one halfmove at a time (MatchHalfmoves runs them in order).
class HalfmoveMatching {
  public:
    // The targets are the key line's final position.
    HalfmoveMatching(const KeyLine& key, const IndexedGames& games, Position& position,
                     std::size_t imageBudget = kMatchImageBudget, WorkerPool* pool = nullptr);
    ~HalfmoveMatching();
    HalfmoveMatching(const HalfmoveMatching&) = delete;
    HalfmoveMatching& operator=(const HalfmoveMatching&) = delete;

    // Every game not yet matched is tried at halfmove h; gives the numbers of those that
    // matched there, in order.
    std::vector<int64_t> matchAt(int32_t h);
    // The targets of halfmove a: the distinct boards the matched games had after halfmove a,
    // in the order of the games that first had them.
    void collectTargets(int32_t a);
    const std::vector<PositionSnapshot>& targets() const;
    // The match depths found.
    Matches matches() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The targets of halfmove a that the matched games give (each replayed): the distinct boards
// they had after halfmove a, in the order of the games that first had them.
std::vector<PositionSnapshot> CollectTargets(int32_t a, const IndexedGames& games,
                                             const Matches& matches, Position& position);

// True when the board after halfmove h of the text is the target image.
bool SameBoardAt(int32_t h, const BoardImage& target, std::string_view text, Position& position);

// What ReplayToHalfmove is to give.
enum class ReplayWants { Key, Image, Both };

// Replays the text from the initial position up to halfmove a and gives the key and/or the
// image (marks cleared). True when halfmove a was reached.
bool ReplayToHalfmove(ReplayWants what, int32_t a, std::string_view text, Position& position,
                      uint16_t& key, BoardImage& image);

// 0 when equal; otherwise -i or +i for the first differing byte i (from 1), by the sign of
// A's byte against B's.
int16_t CompareBoardImages(const BoardImage& a, const BoardImage& b);

}  // namespace korva
