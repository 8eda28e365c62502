/*
 * Walks a move text with HalfmoveCursor, passing on the remark-like tokens the replay played, so
 * that the halfmoves counted here carry the numbers the replay gave them. The labels and messages
 * for a halfmove are built here too.
 */
#include "run/halfmove_text.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "chess/move_error.h"
#include "console/text_util.h"
#include "gametext/move_tokens.h"

namespace korva {

std::string MoveLabel(int32_t i, std::string_view token) {
    std::string label = "(";
    // Odd halfmoves are White's: 3 gives 3 / 2 + 1 = 2 and "2.", while 4 gives 4 / 2 = 2 and
    // "2...".
    if (i % 2 != 0) {
        label += std::to_string(i / 2 + 1);
        label += '.';
    } else {
        label += std::to_string(i / 2);
        label += "...";
    }
    label += token;
    label += ") ";
    return label;
}

std::string BadMoveText(int32_t i, std::string_view token, int code) {
    std::string message = MoveLabel(i, token) + "bad move : ";
    message += moveErrorText(code);
    if (message.size() > kMaxText) message.resize(kMaxText);
    return message;
}

std::size_t HalfmovePrefixLength(std::string_view text, int32_t n,
                                 std::span<const uint32_t> remarkLikeMoves) {
    if (n <= 0) return 0;
    int32_t counted = 0;
    HalfmoveCursor halfmoves(text, remarkLikeMoves);
    while (halfmoves.next()) {
        if (++counted == n) return halfmoves.end();
    }
    return text.size();
}

std::string_view HalfmoveToken(std::string_view text, int32_t h,
                               std::span<const uint32_t> remarkLikeMoves) {
    int32_t counted = 0;
    HalfmoveCursor halfmoves(text, remarkLikeMoves);
    while (halfmoves.next()) {
        // With >=, an h of 0 or less gives the first token, where HalfmovePrefixLength gives 0.
        if (++counted >= h) return halfmoves.token();
    }
    return {};
}

}  // namespace korva
