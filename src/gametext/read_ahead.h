#pragma once
// Compressed search files decoded ahead, on worker threads, while the files before them are
// read.
//
// A run is one thread but for this. Decoding a compressed file can take longer than reading
// and indexing its text: zlib gives the text at a fifth to a third of the pace at which the
// reader takes it, zstd at half to about the same pace, bzip2 and xz slower still. So when
// indexing starts, each compressed search file begins decoding on a worker into a bounded
// queue of blocks, and the reader takes the file's text from its queue at the file's turn.
// The workers do nothing but decode: the text, its end, damage and a failed read reach the
// reader in the order the decoder gives them, and all that is done with them (every notice,
// every message about the file) is done at the file's turn on the run's thread, exactly as
// when the file is decoded there. Only regular files are opened ahead; any other file, and
// every plain file, is opened and read at its turn.

#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gametext/byte_source.h"

namespace korva {

struct ReadAheadState;

struct ReadAheadLimits {
    // The threads that decode; with none, every file is opened and read at its turn.
    unsigned workers = 0;
    // The decoded bytes handed to the reader at a time.
    std::size_t block = 256 * 1024;
    // The decoded bytes one file may hold before the reader takes them.
    std::size_t perFile = 4 << 20;
    // The decoded bytes all files may hold together; the file being read may go past it by
    // its own perFile, so that it never waits for the files after it.
    std::size_t total = 16 << 20;
};

// The limits for this machine: a worker for each core the run may use but the one it is on,
// at most three, none on a single core. Three decoders about keep up with the reader on gzip
// files, two on zstd files; each more holds a decoder's state (2 to 9 MiB for zstd, bzip2
// and xz) and, as measured, makes the run no faster.
ReadAheadLimits MachineReadAhead();

class ReadAhead {
  public:
    // The search files in slot order. Those that are regular files and compressed start
    // decoding now; every other file is left as it is.
    ReadAhead(const std::vector<std::string>& names, const ReadAheadLimits& limits);
    // Stops every worker and waits for it: nothing decodes on once the run has left the files,
    // however it left them.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The file of slot (from 0) at its turn, as OpenGameText gives it: a file decoded ahead
    // gives its text from its queue, any other is opened now. The slots are taken in order,
    // each once; the files before slot are done with.
    OpenedText open(std::size_t slot);

    // The files being decoded ahead (their slots), and the threads decoding them.
    std::vector<std::size_t> aheadSlots() const;
    std::size_t workers() const { return workers_.size(); }

  private:
    std::shared_ptr<ReadAheadState> shared_;
    std::vector<std::thread> workers_;
};

}  // namespace korva
