#pragma once
// The position as a FEN line: placement, side to move, castling rights ("-" when none), the
// en-passant square only when an en-passant capture is legal (else "-"), then "0" for the
// halfmove clock and the number of the move to come.

#include <string>

namespace korva {

class Position;

// The halfmove clock is always written "0": a replay keeps no count of it.
std::string FenOf(const Position& position);

}  // namespace korva
