#pragma once
// Walking a game's move text token by token: tokens are separated by single blanks, and most
// are two to five characters long, so the blank after one is nearly always among the next
// eight characters. Some of them are remarks, not moves.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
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

// A token is played, and shown in messages, as its first 8 characters.
inline constexpr std::size_t kMaxMoveToken = 8;

// Walks a move text token by token, as every replay and every count of halfmoves takes it:
// each token cut to kMaxMoveToken characters, numbered from 1, with whether it begins like
// an en-passant remark.
//
//     MoveTokenCursor tokens(text);
//     while (tokens.next()) Use(tokens.token());
class MoveTokenCursor {
  public:
    explicit MoveTokenCursor(std::string_view text) : text_(text) {}

    // Moves to the next token; false once the text is used up.
    bool next() {
        if (at_ >= text_.size()) return false;
        const std::size_t stop = MoveTokenEnd(text_, at_);
        token_ = text_.substr(at_, std::min(stop - at_, kMaxMoveToken));
        at_ = stop + 1;
        ++number_;
        return true;
    }

    // The current token, cut to kMaxMoveToken characters.
    std::string_view token() const { return token_; }
    // Its number in the text, from 1.
    uint32_t number() const { return number_; }
    bool remarkLike() const { return IsEnPassantRemark(token_); }
    // The one rule of what makes a halfmove: a token that played is one; a token that did not
    // play is one (the bad move that ends a replay) unless it begins like a remark, which is
    // passed over. A walk that does not play the text again gives whether the replay played
    // the token (a token that begins like a remark and played is noted by its number).
    bool isHalfmove(bool played) const { return played || !remarkLike(); }
    // Where the rest of the text begins: past the current token's blank, or the text's end.
    std::size_t end() const { return std::min(at_, text_.size()); }

  private:
    std::string_view text_;
    std::string_view token_;
    std::size_t at_ = 0;
    uint32_t number_ = 0;
};

// Walks the halfmoves of a move text that was replayed before: the tokens that count as
// halfmoves, as the replay counted them. playedRemarks holds, in increasing order, the
// numbers of the tokens that begin like a remark and were played.
class HalfmoveCursor {
  public:
    HalfmoveCursor(std::string_view text, std::span<const uint32_t> playedRemarks)
        : tokens_(text), played_(playedRemarks) {}

    // Moves to the next halfmove's token; false once the text is used up.
    bool next() {
        while (tokens_.next()) {
            const uint32_t number = tokens_.number();
            while (passed_ < played_.size() && played_[passed_] < number) ++passed_;
            const bool played = passed_ < played_.size() && played_[passed_] == number;
            if (tokens_.isHalfmove(played)) return true;
        }
        return false;
    }
    std::string_view token() const { return tokens_.token(); }
    std::size_t end() const { return tokens_.end(); }

  private:
    MoveTokenCursor tokens_;
    std::span<const uint32_t> played_;
    std::size_t passed_ = 0;  // the first of played_ not yet passed
};

}  // namespace korva
