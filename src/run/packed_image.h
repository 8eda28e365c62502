#pragma once
// Board images packed into 32 bytes, so that the matching can keep the boards of a game's
// earlier halfmoves without replaying it.

#include <cstddef>
#include <cstdint>

#include "chess/types.h"

namespace korva {

// A board image with its marks cleared, packed into 4 bits per square: 0 for an empty
// square, else the kind (1..6) with 8 added for a Black piece. Square (file, rank) is the
// low nibble of byte ((rank - 1) * 8 + file - 1) / 2 when file is odd, the high one otherwise.
inline constexpr std::size_t kPackedImageSize = 32;

// Packs a board image with cleared marks. False when a square holds anything but an empty
// square or a piece of either side (the image cannot then be packed without loss).
bool PackBoardImage(const BoardImage& image, uint8_t* packed);
void UnpackBoardImage(const uint8_t* packed, BoardImage& image);

}  // namespace korva
