#pragma once
// Walking a game's move text token by token: tokens are separated by single blanks, and most
// are two to five characters long, so the blank after one is nearly always among the next
// eight characters. Some of them are remarks, not moves.

#include <bit>
#include <cstddef>
#include <string_view>

#include "gametext/byte_words.h"

namespace korva {

// The offset of the first blank at or after at in text, or text.size() when there is none.
inline std::size_t MoveTokenEnd(std::string_view text, std::size_t at) {
    if (byte_words::kUsable && at + 8 <= text.size()) {
        const uint64_t blanks = byte_words::BytesEqual(byte_words::Load(text.data() + at), ' ');
        if (blanks != 0) return at + static_cast<std::size_t>(std::countr_zero(blanks)) / 8;
        at += 8;
    }
    const std::size_t blank = text.find(' ', at);
    return blank == std::string_view::npos ? text.size() : blank;
}

// Whether a token is an en-passant remark ("ep..." or "e.p..."), which some sources write
// after an en-passant capture: a token that does not play and begins so is skipped, and
// counts as no halfmove.
inline bool IsEnPassantRemark(std::string_view token) {
    return token.starts_with("ep") || token.starts_with("e.p");
}

}  // namespace korva
