#include "run/variation_table.h"

namespace korva {

void TruncateMoveText(std::string& text, int n, std::span<const uint32_t> remarkLikeMoves) {
    // Halfmoves are counted, not tokens: an en-passant remark inside the kept part stays and
    // does not shorten it.
    text.resize(HalfmovePrefixLength(text, n, remarkLikeMoves));
}

bool TextLess(const GameEntry& a, const GameEntry& b) {
    // char_traits<char> compares bytes as unsigned values, as a zero-terminated comparison
    // does; move texts hold no zero byte.
    return a.moveText < b.moveText;
}

void SortEntries(GameTable& table, int lo, int hi) {
    auto& games = table.games;
    auto at = [&games](int position) -> std::unique_ptr<GameEntry>& {
        return games[static_cast<std::size_t>(position - 1)];
    };
    // The pivot is the entry standing in the middle when the call begins; it stays the pivot
    // while the swaps move it. Only the references move.
    const GameEntry* pivot = at((lo + hi) / 2).get();
    int i = lo;
    int j = hi;
    do {
        while (TextLess(*at(i), *pivot)) ++i;
        while (TextLess(*pivot, *at(j))) --j;
        if (i <= j) {
            std::swap(at(i), at(j));
            ++i;
            --j;
        }
    } while (j > i);
    if (lo < j) SortEntries(table, lo, j);
    if (i < hi) SortEntries(table, i, hi);
}

VariationResults BuildVariationTable(GameTable& table) {
    VariationResults results;
    const int count = table.count();

    for (int j = 1; j <= count; ++j) {
        GameEntry& entry = table.game(j);
        TruncateMoveText(entry.moveText, entry.matchDepth, entry.remarkLikeMoves);
        if (entry.moveText.size() > results.longestText) {
            results.longestText = static_cast<uint16_t>(entry.moveText.size());
        }
    }

    if (count > 0) SortEntries(table, 1, count);

    // An entry whose text lies anywhere inside the next one's text passes its counts on and
    // drops out; along a chain of such texts the counts end in the chain's last entry.
    for (int j = 1; j < count; ++j) {
        GameEntry& cur = table.game(j);
        GameEntry& next = table.game(j + 1);
        if (cur.moveText.empty()) continue;
        if (next.moveText.find(cur.moveText) == std::string::npos) continue;
        next.totalCount = static_cast<int16_t>(next.totalCount + cur.totalCount);
        if (next.matchDepth == cur.matchDepth) {
            next.exactCount = static_cast<int16_t>(next.exactCount + cur.exactCount);
        }
        cur.moveText.clear();
        cur.moveText.shrink_to_fit();
        if (next.totalCount > results.maxTotalCount) results.maxTotalCount = next.totalCount;
        if (next.exactCount > results.maxExactCount) results.maxExactCount = next.exactCount;
    }

    for (int j = 1; j <= count; ++j) {
        const std::string& text = table.game(j).moveText;
        if (!text.empty() && table.keyText.find(text) != std::string::npos) {
            table.keyEntry = static_cast<int16_t>(j);
        }
    }
    return results;
}

}  // namespace korva
