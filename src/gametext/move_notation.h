#pragma once
// The lenient door through which every move token of a game reaches the Position: the token
// is tried as written, then repaired by the MoveError code of its failure and tried again,
// and as a last resort converted from coordinate or long notation.

#include <algorithm>
#include <string_view>

#include "chess/move_error.h"
#include "chess/position.h"
#include "gametext/move_tokens.h"

namespace korva {

// The token (at most 8 characters) when it is not a common move: a common move marked "#" in
// one step, anything else through ApplyTokenByRepairs.
MoveError ApplyUncommonToken(Position& position, std::string_view cut);

// The token (at most 8 characters) tried as written through the three steps, then repaired:
// the general way, which every shorter way must agree with.
MoveError ApplyTokenByRepairs(Position& position, std::string_view cut);

// Plays one token (cut to 8 characters): kNoMoveError when it was made; else the MoveError
// code of the token's first failure, and the position is unchanged. Inline, as it runs for
// every token of every game: nearly every token is a common move, played in one step.
inline MoveError ApplyMoveToken(Position& position, std::string_view token) {
    const std::string_view cut = token.substr(0, std::min<std::size_t>(token.size(), 8));
    return position.playCommonMove(cut) ? kNoMoveError : ApplyUncommonToken(position, cut);
}

}  // namespace korva
