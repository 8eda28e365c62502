#pragma once
// The lines of a game file, read from a ByteSource a block at a time: only the block being
// read and the line being read are held, whatever the size of the file.
//
// Lines end at CR, LF or a CR LF pair; Ctrl-Z (byte 26) ends the text; a UTF-8 byte-order
// mark (EF BB BF) at the very start is no part of it. A line is read as a
// zero-terminated text would hold it: it ends at its first NUL byte, and the rest of the line
// (up to its line end) is skipped, as is everything beyond 65,533 characters; the part skipped
// is read past without being held. When the source reports damaged data (or a read that
// failed), the text ends at the last line end before it: a line that the damage cuts is not
// read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gametext/byte_source.h"
#include "gametext/reader_paths.h"

namespace korva {

inline constexpr std::size_t kLineBuffer = 65533;
// The bytes read from a source at a time. The reader benchmark reads a collection as fast in
// blocks of 16 KiB as of 4 MiB (within 3%); a block of this size leaves the core's cache room
// for the line and the game text beside it.
inline constexpr std::size_t kReadBlock = 256 * 1024;
// The bytes of a line the reader's fast path looks at ahead of it: 64 blocks of 64 characters
// and the characters after them.
inline constexpr std::size_t kLineWindow = 64 * 64 + 64;

class LineSource {
  public:
    // The lines of the text that source gives, read blockSize bytes (at least) at a time.
    explicit LineSource(std::unique_ptr<ByteSource> source, ReaderPaths paths = kBuildPaths,
                        std::size_t blockSize = kReadBlock);
    // The lines of bytes held in memory.
    explicit LineSource(std::string bytes, ReaderPaths paths = kBuildPaths,
                        std::size_t blockSize = kReadBlock);
    // The lines of bytes held elsewhere, read where they stand (they must outlive the source).
    struct Held {};
    LineSource(Held, std::string_view bytes, ReaderPaths paths = kBuildPaths);

    // True when no further line can be read: the text has ended at the end of its bytes, at
    // its first Ctrl-Z, or where damage cut it. A text whose last line has a line end is at
    // its end right after that line. Reads on from the source when it must look, that is
    // only once every byte read has been taken: while bytes of a line whose end has not been
    // read yet are held, it is false even if damage then cuts that line (readLine then gives
    // nothing, and the text is at its end).
    bool atEnd() {
        if (pos_ < end_ && !skipLineFeed_) return false;
        settle();
        return pos_ >= end_;
    }

    // The next line, without its line end, cut at its first NUL byte and at 65,533
    // characters. At the end of a whole text: an empty line. Nothing when the text ended at
    // damaged data (or a failed read) before this line's end; such a line is not read. The
    // view is good until the next call.
    std::optional<std::string_view> readLine();
    // True when the line readLine gave last was cut at 65,533 characters (its rest skipped).
    bool lastLineCut() const { return lastCut_; }

    // The lines read so far, the empty lines read at the end included.
    int64_t linesRead() const { return lines_; }
    // Counts the lines on from lines before them (a text that begins inside a file).
    void countLinesFrom(int64_t lines) { lines_ = lines; }
    // How the text ended, once atEnd() holds: at damaged data, or at a read that failed (with
    // the operating system's result code).
    bool damaged() const { return ended() && how_ == SourceState::kDamaged; }
    bool readFailed() const { return ended() && how_ == SourceState::kReadFailed; }
    int errorCode() const { return source_->errorCode(); }
    ReaderPaths paths() const { return paths_; }

  private:
    friend class LineScanner;  // the reader's fast path over the bytes

    bool ended() const { return finished_ && pos_ >= end_; }
    // Reads on when every byte read has been taken, and takes a line feed that belongs to the
    // carriage return the last line ended with.
    void settle();
    // Moves the bytes from keep on to the front of the buffer (keep is at most pos_) and reads
    // behind them until the buffer is full or the text has ended.
    void fill(std::size_t keep);
    // The text has ended as state says; the bytes from fresh on are the last ones read.
    void finish(SourceState state);
    // The text ends at its first Ctrl-Z, found as the lines are read: every byte before pos_
    // has been looked at.
    void noteCtrlZ() {
        if (pos_ < end_ && data_[pos_] == 26) {
            end_ = pos_;
            finished_ = true;
            how_ = SourceState::kEnded;
        }
    }

    std::unique_ptr<ByteSource> source_;
    ReaderPaths paths_;
    std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    const char* data_ = nullptr;  // the bytes read: buffer_'s, or the bytes held elsewhere
    std::size_t pos_ = 0;         // the next line begins here
    std::size_t end_ = 0;         // the bytes read end here (at the text's end once finished_)
    bool finished_ = false;       // no byte will follow end_
    SourceState how_ = SourceState::kEnded;
    bool skipLineFeed_ = false;  // the last line ended with a CR at end_
    bool startSeen_ = false;     // the first bytes have been read (and a byte-order mark taken)
    bool lastCut_ = false;
    int64_t lines_ = 0;
};

}  // namespace korva
