#pragma once
// Transposition matching: from the key line's last halfmove back to its first, every game
// not yet matched whose position after h halfmoves is one of the targets of h matches there,
// and h becomes its matchDepth. The targets of h - 1 are the distinct positions that the
// games matched so far had after h - 1 halfmoves. A game whose text no longer replays as it
// did at indexing is thrown as a MatchingInconsistency.

#include <cstdint>
#include <string_view>

#include "chess/types.h"
#include "gametext/game_set.h"
#include "run/game_table.h"

namespace korva {

class NoticeSink;
class Position;

// What ReplayToHalfmove is to give.
enum class ReplayWants { Key, Image, Both };

// The whole backward loop; its " Working on Halfmove h" lines go to progress.
void MatchHalfmoves(GameTable& table, GameSet& set, Position& position, NoticeSink& progress);

// True when game j's position after halfmove h is a target of h; sets its matchDepth then.
bool MatchAt(int h, int j, GameTable& table, Position& position);

// Rebuilds the snapshots list for halfmove a from the matched games, in table order.
void CollectSnapshots(int a, const GameSet& set, GameTable& table, Position& position);

// True when the board after halfmove h of the text is the target image.
bool SameBoardAt(int h, const BoardImage& target, std::string_view text, Position& position);

// Replays the text from the initial position up to halfmove a and gives the key and/or the
// image (marks cleared). True when halfmove a was reached.
bool ReplayToHalfmove(ReplayWants what, int a, std::string_view text, Position& position,
                      uint16_t& key, BoardImage& image);

// 0 when equal; otherwise -i or +i for the first differing byte i (from 1), by the sign of
// A's byte against B's.
int16_t CompareBoardImages(const BoardImage& a, const BoardImage& b);

}  // namespace korva
