#pragma once
// Turns the matched games into the distinct ways they reached the key line: cut each game
// after its matchDepth halfmoves, sort by text, merge a text into the next one that holds it.

#include <cstdint>
#include <string>

#include "run/game_table.h"

namespace korva {

struct VariationResults {
    uint16_t longestText = 0;
    int16_t maxTotalCount = 0;
    int16_t maxExactCount = 0;
};

VariationResults BuildVariationTable(GameTable& table);
// Cuts a text after its first n halfmoves (remarkLikeMoves as for HalfmovePrefixLength).
void TruncateMoveText(std::string& text, int n, std::span<const uint32_t> remarkLikeMoves = {});
void SortEntries(GameTable& table, int lo, int hi);
bool TextLess(const GameEntry& a, const GameEntry& b);

}  // namespace korva
