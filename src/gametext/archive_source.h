#pragma once
// Compressed game files and archives, read through libarchive: a gzip, bzip2, xz or zstd
// stream (several one after another are one text), a zip, or a tar (plain or inside one of
// the four compressions). Of an archive's members those named ".pgn" (in any case) are read
// when there is one, else every regular member, in the archive's order and as one text; each
// member's last line is ended at the member's end, and a Ctrl-Z ends the text of the member
// it is in. Damaged data ends the text where the library reports it (SourceState::kDamaged).

#include <memory>
#include <string>

#include "console/input_file.h"
#include "gametext/byte_source.h"

namespace korva {

// The source for a file of the given form (not kPlain); first holds the file's first bytes,
// already read from it.
std::unique_ptr<ByteSource> MakeArchiveSource(InputFile file, std::string first, TextForm form);

}  // namespace korva
