// Board images packed into 32 bytes: what indexing keeps of every game so that the matching
// can compare boards without replaying the games.
#include <cstdint>

#include "run/game_table.h"

namespace korva {

bool PackBoardImage(const BoardImage& image, uint8_t* packed) {
    for (std::size_t square = 0; square < 64; square += 2) {
        uint8_t nibbles[2];
        for (std::size_t k = 0; k < 2; ++k) {
            const uint8_t* bytes = &image[(square + k) * 3];
            uint8_t kind = bytes[0];
            uint8_t side = bytes[1];
            if (bytes[2] != 0) return false;
            if (kind == kEmpty) {
                if (side != kNoSide) return false;
                nibbles[k] = 0;
            } else {
                if (kind > kKing || (side != kWhite && side != kBlack)) return false;
                nibbles[k] = static_cast<uint8_t>(kind | (side == kBlack ? 8 : 0));
            }
        }
        packed[square / 2] = static_cast<uint8_t>(nibbles[0] | (nibbles[1] << 4));
    }
    return true;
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
