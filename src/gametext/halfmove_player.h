#pragma once
// Plays a move text on a position halfmove by halfmove, as every replay of a run takes it
// (the key line, the indexing, the matching): the tokens of a MoveTokenCursor, each played by
// ApplyMoveToken and counted by MoveTokenCursor::isHalfmove.
//
//     HalfmovePlayer player(text, position);
//     while (player.next() == HalfmovePlayer::Step::Halfmove) Use(position);

#include <cstdint>
#include <string_view>

#include "chess/move_error.h"
#include "gametext/move_notation.h"
#include "gametext/move_tokens.h"

namespace korva {

class Position;

class HalfmovePlayer {
  public:
    enum class Step {
        Halfmove,  // a token was played: one halfmove more
        End,       // the text is used up
        BadMove,   // a token that is no remark did not play; the position is as before it
    };

    HalfmovePlayer(std::string_view text, Position& position)
        : tokens_(text), position_(position) {}

    // Plays tokens up to the next halfmove: a token that begins like a remark and does not
    // play is passed over.
    Step next() {
        while (tokens_.next()) {
            error_ = ApplyMoveToken(position_, tokens_.token());
            const bool played = error_ == kNoMoveError;
            if (!tokens_.isHalfmove(played)) continue;
            ++halfmoves_;
            return played ? Step::Halfmove : Step::BadMove;
        }
        return Step::End;
    }

    // The halfmoves counted so far, the bad move included once it is met.
    int32_t halfmoves() const { return halfmoves_; }
    // The token of the last step (cut to 8 characters) and its number in the text (from 1).
    std::string_view token() const { return tokens_.token(); }
    uint32_t tokenNumber() const { return tokens_.number(); }
    // Whether the last token played begins like a remark (the repairs made a move of it).
    bool remarkLike() const { return tokens_.remarkLike(); }
    // Why the bad move did not play.
    MoveError error() const { return error_; }

  private:
    MoveTokenCursor tokens_;
    Position& position_;
    int32_t halfmoves_ = 0;
    MoveError error_ = kNoMoveError;
};

}  // namespace korva
