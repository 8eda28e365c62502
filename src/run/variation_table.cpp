#include "run/variation_table.h"

#include <numeric>
#include <string_view>

#include "run/halfmove_text.h"
#include "run/quicksort.h"

namespace korva {

void TruncateMoveText(std::string& text, int32_t n, std::span<const uint32_t> remarkLikeMoves) {
    // Halfmoves are counted, not tokens: an en-passant remark inside the kept part stays and
    // does not shorten it.
    text.resize(HalfmovePrefixLength(text, n, remarkLikeMoves));
}

Variations BuildVariations(const KeyLine& key, const IndexedGames& games, const Matches& matches) {
    Variations result;
    const int64_t count = games.count();

    // Every game's text cut at its match depth, in the games' order, as a view into the
    // table; an unmatched game's is empty. Only the surviving variations get texts of
    // their own.
    struct Cut {
        std::string_view moves;
        int64_t totalCount = 1;
        int64_t exactCount = 1;
        int32_t joinsAt = 0;
    };
    std::vector<Cut> cut(static_cast<std::size_t>(count));
    for (int64_t j = 1; j <= count; ++j) {
        const GameView entry = games.game(j);
        Cut& v = cut[static_cast<std::size_t>(j - 1)];
        v.joinsAt = matches.depthOf(j);
        v.moves = entry.moveText.substr(
            0, HalfmovePrefixLength(entry.moveText, v.joinsAt, entry.remarkLikeMoves));
        result.longestText = std::max(result.longestText, v.moves.size());
    }

    // The texts in order: the places of the cut texts sorted by the program's one quicksort,
    // which orders equal texts as it always has. char_traits<char> compares bytes as
    // unsigned values, as a zero-terminated comparison does; move texts hold no zero byte.
    std::vector<std::size_t> order(cut.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (count > 0) {
        Quicksort(order, 1, static_cast<int>(count),
                  [&cut](std::size_t a, std::size_t b) { return cut[a].moves < cut[b].moves; });
    }

    // A text that lies anywhere inside the next one's text passes its counts on and drops
    // out; along a chain of such texts the counts end in the chain's last text.
    for (std::size_t k = 0; k + 1 < order.size(); ++k) {
        Cut& cur = cut[order[k]];
        Cut& next = cut[order[k + 1]];
        if (cur.moves.empty()) continue;
        if (next.moves.find(cur.moves) == std::string_view::npos) continue;
        next.totalCount += cur.totalCount;
        if (next.joinsAt == cur.joinsAt) next.exactCount += cur.exactCount;
        cur.moves = {};
        result.maxTotalCount = std::max(result.maxTotalCount, next.totalCount);
        result.maxExactCount = std::max(result.maxExactCount, next.exactCount);
    }

    for (std::size_t at : order) {
        const Cut& v = cut[at];
        if (v.moves.empty()) continue;
        if (key.moveText.find(v.moves) != std::string::npos) {
            result.keyEntry = result.entries.size();
        }
        result.entries.push_back(Variation{std::string(v.moves), static_cast<int64_t>(at) + 1,
                                           v.joinsAt, v.totalCount, v.exactCount});
    }
    return result;
}

}  // namespace korva
