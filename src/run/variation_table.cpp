#include "run/variation_table.h"

#include "run/quicksort.h"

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
    Quicksort(table.games, lo, hi,
              [](const GameEntry& a, const GameEntry& b) { return TextLess(a, b); });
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
        next.results += cur.results;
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
