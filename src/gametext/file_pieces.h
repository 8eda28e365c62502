#pragma once
// A plain regular file cut into pieces at the ends of games, so that the pieces can be read
// side by side. A piece ends right after a line that looks like the last line of a game (one
// that ends with a result token) followed by a blank line or a header line; the reader tells
// whether it truly was one (GatheredPiece::fresh), and a cut that was not is read again the
// ordinary way. Where a piece begins depends only on the file's bytes and the nominal size of
// the pieces, so the piece before and the piece after agree on their cut.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/input_file.h"

namespace korva {

// The cut of a file into pieces of about pieceBytes each.
struct FilePieces {
    int64_t size = 0;            // the file's size when it was opened
    std::size_t pieceBytes = 0;  // at least 1
    std::size_t count() const {
        return size <= 0 ? 1
                         : static_cast<std::size_t>((size + static_cast<int64_t>(pieceBytes) - 1) /
                                                    static_cast<int64_t>(pieceBytes));
    }
};

// The bytes of piece k, from the first cut at or after its nominal start (the file's start
// for the first piece) to the first cut at or after the next piece's nominal start; the last
// piece runs to the end of the file, as far as it has grown. A piece with no cut in its own
// nominal part is empty: the piece before reaches over it.
struct PieceBytes {
    std::string_view bytes;   // in the buffer given
    int64_t offset = 0;       // where the bytes begin in the file
    int errorCode = 0;        // a read failed (the bytes are then of no use)
    bool reachesEnd = false;  // no cut follows: the bytes run to the end of the file
    bool uncut = false;       // no cut follows within kPieceReach: the bytes are of no use
};
// How far past its nominal end a piece may reach for its end's cut: the longest game the
// reader takes, and its header lines, fit in it.
inline constexpr std::size_t kPieceReach = std::size_t{2} << 20;
// The buffer is the reading's own, kept from piece to piece (it grows to the largest piece
// read and is never cleared), and holds the bytes given until its next use.
PieceBytes ReadPiece(InputFile& file, const FilePieces& pieces, std::size_t k, std::string& buffer);

// True when the bytes may be cut at (before) offset at: a line feed ends the line before it,
// that line ends with a result token (after a blank, or alone on it) and the byte at the
// offset begins a blank line or a header line. Looks at most kCutLookBack bytes back.
bool IsPieceCut(const char* bytes, std::size_t size, std::size_t at);
inline constexpr std::size_t kCutLookBack = 256;

}  // namespace korva
