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

Variations BuildVariations(const KeyLine& key, const IndexedGames& games, const Matches& matches,
                           WorkerPool* pool) {
    Variations result;
    const int64_t count = games.count();
    WorkerPool serial(0);
    WorkerPool& threads = pool != nullptr ? *pool : serial;
    constexpr int64_t kChunk = 8192;
    const std::size_t chunks = static_cast<std::size_t>((count + kChunk - 1) / kChunk);

    // Every game's text cut at its match depth, in the games' order, as a view into the
    // table; an unmatched game's is empty. Only the surviving variations get texts of
    // their own.
    struct Cut {
        std::string_view moves;
        int32_t joinsAt = 0;
    };
    std::vector<Cut> cut(static_cast<std::size_t>(count));
    threads.run(
        chunks,
        [&](std::size_t c, unsigned) {
            const int64_t first = static_cast<int64_t>(c) * kChunk + 1;
            for (int64_t j = first; j <= std::min(count, first + kChunk - 1); ++j) {
                const GameView entry = games.game(j);
                Cut& v = cut[static_cast<std::size_t>(j - 1)];
                v.joinsAt = matches.depthOf(j);
                v.moves = entry.moveText.substr(
                    0, HalfmovePrefixLength(entry.moveText, v.joinsAt, entry.remarkLikeMoves));
            }
        },
        [&](std::size_t c) {
            const int64_t first = static_cast<int64_t>(c) * kChunk + 1;
            for (int64_t j = first; j <= std::min(count, first + kChunk - 1); ++j) {
                result.longestText =
                    std::max(result.longestText, cut[static_cast<std::size_t>(j - 1)].moves.size());
            }
        });

    // The texts in order: the places of the cut texts sorted by the program's one quicksort,
    // which orders equal texts as it always has. char_traits<char> compares bytes as
    // unsigned values, as a zero-terminated comparison does; move texts hold no zero byte.
    std::vector<std::size_t> order(cut.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (count > 0) {
        ParallelQuicksort(
            order, 1, static_cast<int>(count),
            [&cut](std::size_t a, std::size_t b) { return cut[a].moves < cut[b].moves; }, threads);
    }

    // A text that lies anywhere inside the next one's text passes its counts on and drops
    // out; along a chain of such texts the counts end in the chain's last text.
    // Whether each text lies inside the next one's is known before any count moves (a text
    // drops out only after its own step), so the searches run on the pool.
    std::vector<char> inNext(order.size(), 0);
    const std::size_t pairs = order.size() > 0 ? order.size() - 1 : 0;
    threads.run((pairs + kChunk - 1) / kChunk,
                [&](std::size_t c, unsigned) {
                    const std::size_t first = c * kChunk;
                    for (std::size_t k = first; k < std::min(pairs, first + kChunk); ++k) {
                        const std::string_view cur = cut[order[k]].moves;
                        inNext[k] = !cur.empty() &&
                                    cut[order[k + 1]].moves.find(cur) != std::string_view::npos;
                    }
                },
                [](std::size_t) {});
    // The fields the passing on reads, in the texts' order, gathered on the pool so that the
    // pass itself reads memory in order.
    const std::size_t n = order.size();
    std::vector<int32_t> joins(n);
    std::vector<GameResult> results(n);
    threads.run((n + kChunk - 1) / kChunk,
                [&](std::size_t c, unsigned) {
                    for (std::size_t k = c * kChunk; k < std::min(n, (c + 1) * kChunk); ++k) {
                        joins[k] = cut[order[k]].joinsAt;
                        results[k] = games.games.resultOf(static_cast<int64_t>(order[k]) + 1);
                    }
                },
                [](std::size_t) {});
    std::vector<int64_t> total(n, 1);
    std::vector<int64_t> exact(n, 1);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        if (!inNext[k]) continue;
        total[k + 1] += total[k];
        if (joins[k + 1] == joins[k]) exact[k + 1] += exact[k];
        result.maxTotalCount = std::max(result.maxTotalCount, total[k + 1]);
        result.maxExactCount = std::max(result.maxExactCount, exact[k + 1]);
    }

    // The results of a surviving text's games: its own and those of the texts that passed
    // their counts on to it, which stand right before it in the order.
    ResultCounts carried;
    for (std::size_t k = 0; k < n; ++k) {
        carried.add(results[k]);
        if (k + 1 < n && inNext[k]) continue;
        const std::size_t at = order[k];
        const Cut& v = cut[at];
        if (!v.moves.empty()) {
            if (key.moveText.find(v.moves) != std::string::npos) {
                result.keyEntry = result.entries.size();
            }
            result.entries.push_back(Variation{std::string(v.moves), static_cast<int64_t>(at) + 1,
                                               v.joinsAt, total[k], exact[k], carried});
        }
        carried = {};
    }
    return result;
}

Variations LeaveOutSmallVariations(Variations variations, int64_t minGames) {
    variations.minGames = minGames;
    variations.leftOut = 0;
    variations.leftOutGames = 0;
    for (std::size_t i = 0; i < variations.entries.size(); ++i) {
        if (variations.shown(i)) continue;
        ++variations.leftOut;
        variations.leftOutGames += variations.entries[i].totalCount;
    }
    return variations;
}

}  // namespace korva
