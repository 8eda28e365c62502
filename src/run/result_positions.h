#pragma once
// The positions the result names beside its counts: the key line's positions with the games
// that stood on each, and the position each stop summary line was left from, as FEN lines.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chess/position.h"
#include "gametext/move_notation.h"
#include "gametext/move_tokens.h"
#include "run/game_table.h"
#include "run/stop_summary.h"

namespace korva {

// Plays a move text from the position as the caller left it (reset, as a rule), calling
// afterHalfmove(h, position, token) after each halfmove h from 1, until the text ends, limit
// halfmoves were made or a move does not play. A token that does not play but begins like
// an en-passant remark is skipped, as every replay skips it. Gives the halfmoves made.
template <typename AfterHalfmove>
int WalkHalfmoves(std::string_view text, Position& position, int limit,
                  AfterHalfmove afterHalfmove) {
    int h = 0;
    MoveTokenCursor tokens(text);
    while (h < limit && tokens.next()) {
        if (ApplyMoveToken(position, tokens.token()) != kNoMoveError) {
            if (tokens.remarkLike()) continue;
            break;
        }
        ++h;
        afterHalfmove(h, static_cast<const Position&>(position), tokens.token());
    }
    return h;
}

struct KeyLinePosition {
    int halfmove = 0;
    std::string fen;
    int64_t games = 0;  // indexed games whose position after exactly halfmove is this one
};

// One entry for each halfmove h from 0 (the initial position) to the key line's length.
// Boards are compared by their images, marks cleared; h = 0 counts every indexed game. Reads
// the games' move texts, so it comes before the variation table cuts them.
std::vector<KeyLinePosition> CountKeyLinePositions(const GameTable& table, Position& position);

// The FEN of the position each summary line was left from (in the lines' order), from the
// game of the line's first record. Reads the move texts as CountKeyLinePositions does.
std::vector<std::string> SummaryLineFens(const StopSummary& summary, const GameTable& table,
                                         Position& position);

}  // namespace korva
