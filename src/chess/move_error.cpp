/*
 * Turns a move error code into its text by direct lookup in a constant table, so the table's order
 * has to follow the numbering of MoveError.
 */
#include "chess/move_error.h"

#include <array>

namespace korva {

namespace {

// Only position ties a text to its code: entry 18 is kKingIsChecked. Leaving one out still
// compiles, shifting later texts and ending in an empty view.
constexpr std::array<std::string_view, 31> kMessages = {
    "unknown error",  // 0: no code
    "unknown notation",
    "square is occupied",
    "path is obstructed",
    "not on start rank",
    "not at source",
    "invalid indices",
    "no victim for intended capture",
    "self capture",
    "piece did not move",
    "not diagonal",
    "moving wrong color",
    "unannounced capture",
    "cannot reach position",
    "unnecessary qualification",
    "arbitrary source",
    "promote piece required",
    "move cannot promote",
    "king is checked",
    "check not indicated",
    "king not checked",
    "piece cannot promote",
    "castling squares not clear",
    "castle through check",
    "castling pieces have moved",
    "unannounced mate",
    "king not mated",
    "insufficient qualification",
    "move number not expected",
    "move number expected",
    "bad move number",
};

}  // namespace

std::string_view moveErrorText(int code) {
    // Tested while still signed: -1 cast to size_t would be a huge index.
    if (code < 1 || code > 30) return kMessages[0];
    return kMessages[static_cast<std::size_t>(code)];
}

}  // namespace korva
