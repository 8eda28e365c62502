#include "run/packed_image.h"

#include <cstdint>

namespace korva {

bool PackBoardImage(const BoardImage& image, uint8_t* packed) {
    // Runs for every halfmove of every indexed game, so without a branch per square: the
    // square's validity is gathered into one flag and tested once at the end.
    unsigned bad = 0;
    for (std::size_t pair = 0; pair < 32; ++pair) {
        const uint8_t* bytes = &image[pair * 6];
        unsigned nibbles[2];
        for (std::size_t k = 0; k < 2; ++k) {
            unsigned kind = bytes[k * 3];
            unsigned side = bytes[k * 3 + 1];
            unsigned mark = bytes[k * 3 + 2];
            // Valid: empty with no side, or a kind 1..6 of White or Black; never a mark.
            bad |= mark | static_cast<unsigned>(kind > kKing) |
                   static_cast<unsigned>(side > kBlack) |
                   static_cast<unsigned>((kind == kEmpty) != (side == kNoSide));
            nibbles[k] = kind | (static_cast<unsigned>(side == kBlack) << 3);
        }
        packed[pair] = static_cast<uint8_t>(nibbles[0] | (nibbles[1] << 4));
    }
    return bad == 0;
}

void UnpackBoardImage(const uint8_t* packed, BoardImage& image) {
    for (std::size_t square = 0; square < 64; ++square) {
        uint8_t nibble =
            (square % 2 == 0) ? (packed[square / 2] & 0x0F) : (packed[square / 2] >> 4);
        uint8_t* bytes = &image[square * 3];
        bytes[0] = nibble & 7;
        bytes[1] = nibble == 0 ? kNoSide : ((nibble & 8) ? kBlack : kWhite);
        bytes[2] = 0;
    }
}

}  // namespace korva
