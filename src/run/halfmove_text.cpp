// How a move text is read halfmove by halfmove outside a replay: the label of a halfmove in
// messages, where the first n halfmoves of a text end, and the token of a halfmove.
#include <algorithm>
#include <string>
#include <string_view>

#include "gametext/move_tokens.h"
#include "run/game_table.h"

namespace korva {

std::string MoveLabel(int i, std::string_view token) {
    std::string label = "(";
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

namespace {

// Walks the tokens of a text that count as halfmoves, calling found(token, end) for each,
// with the token cut to 8 characters and the end past its blank, until found returns true.
template <typename Found>
void ForEachHalfmove(std::string_view text, std::span<const uint32_t> remarkLikeMoves,
                     Found found) {
    std::size_t next = 0;  // the first of remarkLikeMoves not yet passed
    MoveTokenCursor tokens(text);
    while (tokens.next()) {
        const uint32_t number = tokens.number();
        while (next < remarkLikeMoves.size() && remarkLikeMoves[next] < number) ++next;
        const bool played = next < remarkLikeMoves.size() && remarkLikeMoves[next] == number;
        // A token is cut to 8 characters before it is played, and only then tested.
        if ((played || !tokens.remarkLike()) && found(tokens.token(), tokens.end())) return;
    }
}

}  // namespace

std::size_t HalfmovePrefixLength(std::string_view text, int n,
                                 std::span<const uint32_t> remarkLikeMoves) {
    if (n <= 0) return 0;
    int counted = 0;
    std::size_t length = text.size();
    ForEachHalfmove(text, remarkLikeMoves, [&](std::string_view, std::size_t end) {
        if (++counted < n) return false;
        length = end;
        return true;
    });
    return length;
}

std::string_view HalfmoveToken(std::string_view text, int h,
                               std::span<const uint32_t> remarkLikeMoves) {
    int counted = 0;
    std::string_view found;
    ForEachHalfmove(text, remarkLikeMoves, [&](std::string_view token, std::size_t) {
        if (++counted < h) return false;
        found = token;
        return true;
    });
    return found;
}

}  // namespace korva
