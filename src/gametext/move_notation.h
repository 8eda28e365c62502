#pragma once
// The lenient door through which every move token of a game reaches the Position: the token
// is tried as written, then repaired by the MoveError code of its failure and tried again,
// and as a last resort converted from coordinate or long notation.

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "chess/position.h"

namespace korva {

// The token (at most 8 characters) when it is not a common move: a common move marked "#" in
// one step, anything else through ApplyTokenByRepairs.
bool ApplyUncommonToken(Position& position, std::string_view cut, uint8_t& code);

// The token (at most 8 characters) tried as written through the three steps, then repaired:
// the general way, which every shorter way must agree with.
bool ApplyTokenByRepairs(Position& position, std::string_view cut, uint8_t& code);

// Plays one token (cut to 8 characters). On failure gives false and, in code, the MoveError
// code of the token's first failure; the position is unchanged then. Inline, as it runs for
// every token of every game: nearly every token is a common move, played in one step.
inline bool ApplyMoveToken(Position& position, std::string_view token, uint8_t& code) {
    const std::string_view cut = token.substr(0, std::min<std::size_t>(token.size(), 8));
    return position.playCommonMove(cut) || ApplyUncommonToken(position, cut, code);
}

// True when the token is an en-passant remark ("ep..." or "e.p..."); halfmoveIndex is then
// one smaller.
bool IsEnPassantRemark(int& halfmoveIndex, std::string_view token);

}  // namespace korva
