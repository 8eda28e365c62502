#pragma once
// The positions the result names beside its counts: the key line's positions with the games
// that stood on each, and the position each stop summary line was left from, as FEN lines.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chess/position.h"
#include "gametext/halfmove_player.h"
#include "run/indexed_games.h"
#include "run/key_line.h"
#include "run/stop_summary.h"
#include "run/worker_pool.h"

namespace korva {

// Plays a move text from the position as the caller left it (reset, as a rule), calling
// afterHalfmove(h, position, token) after each halfmove h from 1, until the text ends, limit
// halfmoves were made or a move does not play, as every replay of the run takes it. Gives
// the halfmoves made.
template <typename AfterHalfmove>
int32_t WalkHalfmoves(std::string_view text, Position& position, int32_t limit,
                      AfterHalfmove afterHalfmove) {
    HalfmovePlayer player(text, position);
    int32_t made = 0;
    while (made < limit && player.next() == HalfmovePlayer::Step::Halfmove) {
        made = player.halfmoves();
        afterHalfmove(made, static_cast<const Position&>(position), player.token());
    }
    return made;
}

struct KeyLinePosition {
    int32_t halfmove = 0;
    std::string fen;
    int64_t games = 0;  // indexed games whose position after exactly halfmove is this one
};

// One entry for each halfmove h from 0 (the initial position) to the key line's length.
// Boards are compared by their images, marks cleared; h = 0 counts every indexed game. The
// games are counted chunk by chunk on the pool's threads when one is given.
std::vector<KeyLinePosition> CountKeyLinePositions(const KeyLine& key, const IndexedGames& games,
                                                   Position& position, WorkerPool* pool = nullptr);

// The FEN of the position each summary line was left from (in the lines' order), from the
// game of the line's first record.
std::vector<std::string> SummaryLineFens(const StopSummary& summary, const IndexedGames& games,
                                         Position& position);

}  // namespace korva
