#pragma once
// How a move text is read halfmove by halfmove outside a replay: the label of a halfmove in
// messages, where the first n halfmoves of a text end, and the token of a halfmove.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korva {

// "(12.Nf3) ": the halfmove's move number and mark, the token and a blank.
std::string MoveLabel(int32_t i, std::string_view token);

// The message of a bad move at halfmove i, at most 255 characters: "(2.Bxh8) bad move : " and
// the text of its error ("cannot reach position").
std::string BadMoveText(int32_t i, std::string_view token, int code);

// The length of the part of a move text that holds its first n halfmoves: up to and
// including the blank after the n-th token that is a halfmove (remarks within that part stay
// in it). A token that looks like a remark is a halfmove when its number is among
// remarkLikeMoves (the replay played it). The whole text when it holds fewer halfmoves; 0
// when n is 0.
std::size_t HalfmovePrefixLength(std::string_view text, int32_t n,
                                 std::span<const uint32_t> remarkLikeMoves = {});

// The token of halfmove h as the replay played it (cut to 8 characters), counted as
// HalfmovePrefixLength counts; empty when the text holds fewer halfmoves.
std::string_view HalfmoveToken(std::string_view text, int32_t h,
                               std::span<const uint32_t> remarkLikeMoves = {});

}  // namespace korva
