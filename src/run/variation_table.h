#pragma once
// The variations: the distinct ways the matched games reached the key line. Each game's
// text is cut after its match depth, the texts are sorted, and a text that lies inside the
// next one passes its counts on to it and drops out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gametext/game_result.h"
#include "run/indexed_games.h"
#include "run/key_line.h"
#include "run/matching.h"
#include "run/worker_pool.h"

namespace korva {

// One variation of the Line report.
struct Variation {
    std::string moves;       // its game's first joinsAt halfmoves, each token with its blank
    int64_t game = 0;        // the indexed game whose text it is (its keys give the positions)
    int32_t joinsAt = 0;     // the game's match depth
    int64_t totalCount = 1;  // the games accounted to it
    int64_t exactCount = 1;  // those of them matched at its own depth
    ResultCounts results;    // of the games accounted to it
};

struct Variations {
    std::vector<Variation> entries;  // in the reports' order
    // The key line's own variation: the last one whose moves lie inside the key line's text.
    std::optional<std::size_t> keyEntry;
    std::size_t longestText = 0;
    int64_t maxTotalCount = 0;  // the largest counts that a merge gave; 0 without a merge
    int64_t maxExactCount = 0;

    // The variations of fewer games than minGames are left out of the Line report, the JSON
    // and the map (the Tabbed report shows them all): leftOut of them, with leftOutGames games.
    int64_t minGames = 1;
    int64_t leftOut = 0;
    int64_t leftOutGames = 0;

    bool isKeyEntry(std::size_t i) const { return keyEntry && *keyEntry == i; }
    bool shown(std::size_t i) const { return entries[i].totalCount >= minGames; }
};

// The variations with those of fewer than minGames games marked as left out, counted.
Variations LeaveOutSmallVariations(Variations variations, int64_t minGames);

// The games' work is done on the pool's threads (none: on the calling thread), with the same
// result.
Variations BuildVariations(const KeyLine& key, const IndexedGames& games, const Matches& matches,
                           WorkerPool* pool = nullptr);
// Cuts a text after its first n halfmoves (remarkLikeMoves as for HalfmovePrefixLength).
void TruncateMoveText(std::string& text, int32_t n, std::span<const uint32_t> remarkLikeMoves = {});

}  // namespace korva
