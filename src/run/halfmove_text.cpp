// How a move text is read halfmove by halfmove outside a replay: the label of a halfmove in
// messages, and where the first n halfmoves of a text end.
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

std::size_t HalfmovePrefixLength(std::string_view text, int n) {
    if (n <= 0) return 0;
    int counted = 0;
    std::size_t p = 0;
    while (p < text.size()) {
        std::size_t blank = text.find(' ', p);
        std::size_t end = blank == std::string_view::npos ? text.size() : blank + 1;
        std::string_view token = text.substr(p, end - p);
        if (token.back() == ' ') token.remove_suffix(1);
        // A token is cut to 8 characters before it is played, and only then tested.
        if (!IsEnPassantRemark(token.substr(0, 8)) && ++counted == n) return end;
        p = end;
    }
    return text.size();
}

}  // namespace korva
