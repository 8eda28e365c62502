#pragma once
// The lenient door through which every move token of a game reaches the Position: the token
// is tried as written, then repaired by the MoveError code of its failure and tried again,
// and as a last resort converted from coordinate or long notation.

#include <cstdint>
#include <string_view>

namespace korva {

class Position;

// Plays one token (cut to 8 characters). On failure gives false and, in code, the MoveError
// code of the token's first failure; the position is unchanged then.
bool ApplyMoveToken(Position& position, std::string_view token, uint8_t& code);

// True when the token is an en-passant remark ("ep..." or "e.p..."); halfmoveIndex is then
// one smaller.
bool IsEnPassantRemark(int& halfmoveIndex, std::string_view token);

}  // namespace korva
