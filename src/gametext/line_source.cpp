#include "gametext/line_source.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "gametext/byte_words.h"

namespace korva {

namespace {

// The offset of the first character from i on that may end a line or the text (CR, LF and NUL
// are below 14, Ctrl-Z is 26), or end: sixteen or eight characters at a time on the fast
// path, then one by one.
std::size_t NextStop(const char* data, std::size_t i, std::size_t end, ReaderPaths paths) {
    using namespace byte_words;
    if (paths == ReaderPaths::kFast) {
#if defined(__GNUC__)
        for (; kVectors && i + 16 <= end; i += 16) {
            const Bytes16 x = Load16(data + i);
            const unsigned stop = Mask16((x < 14) | (x == 26));
            if (stop != 0) return i + static_cast<std::size_t>(std::countr_zero(stop));
        }
#endif
        for (; kUsable && i + 8 <= end; i += 8) {
            const uint64_t x = Load(data + i);
            const uint64_t stop = BytesBelow(x, 14) | BytesEqual(x, 26);
            if (stop != 0) return i + static_cast<std::size_t>(std::countr_zero(stop)) / 8;
        }
    }
    while (i<end&& static_cast<unsigned char>(data[i])> '\r' && data[i] != 26) ++i;
    return i;
}

// The offset of the first character from i on that is not a NUL, or end: a run of NUL bytes
// (the zeros of a file's hole, say) is passed over sixteen or eight characters at a time on
// the fast path.
std::size_t SkipNuls(const char* data, std::size_t i, std::size_t end, ReaderPaths paths) {
    using namespace byte_words;
    if (paths == ReaderPaths::kFast) {
#if defined(__GNUC__)
        for (; kVectors && i + 16 <= end; i += 16) {
            const unsigned other = Mask16(Load16(data + i) != 0);
            if (other != 0) return i + static_cast<std::size_t>(std::countr_zero(other));
        }
#endif
        for (; kUsable && i + 8 <= end && Load(data + i) == 0; i += 8) {
        }
    }
    while (i < end && data[i] == '\0') ++i;
    return i;
}

}  // namespace

LineSource::LineSource(std::unique_ptr<ByteSource> source, ReaderPaths paths, std::size_t blockSize)
    : source_(std::move(source)),
      paths_(paths),
      // Room for the longest line kept, the fast path's look ahead and a block behind them.
      capacity_(std::max<std::size_t>(blockSize, 1) + kLineBuffer + kLineWindow),
      buffer_(std::make_unique<char[]>(capacity_)),
      data_(buffer_.get()) {}

LineSource::LineSource(std::string bytes, ReaderPaths paths, std::size_t blockSize)
    : LineSource(std::make_unique<MemorySource>(std::move(bytes)), paths, blockSize) {}

LineSource::LineSource(Held, std::string_view bytes, ReaderPaths paths)
    : source_(std::make_unique<MemorySource>(std::string())),
      paths_(paths),
      capacity_(bytes.size()),
      data_(bytes.data()),
      end_(bytes.size()),
      finished_(true),
      startSeen_(true) {
    // As the first fill takes them: a byte-order mark, and a Ctrl-Z right at the start.
    if (end_ >= 3 && std::memcmp(data_, "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
    noteCtrlZ();
}

void LineSource::fill(std::size_t keep) {
    if (finished_) return;
    char* const b = buffer_.get();
    if (keep > 0) std::memmove(b, b + keep, end_ - keep);
    pos_ -= keep;
    end_ -= keep;
    while (end_ < capacity_) {
        const SourceRead r = source_->read(b + end_, capacity_ - end_);
        end_ += r.bytes;
        if (r.state != SourceState::kMore) {
            finish(r.state);
            break;
        }
    }
    if (!startSeen_) {
        // A UTF-8 byte-order mark at the very start is no part of the text. The first fill
        // reads until the buffer is full or the text has ended, so it holds the mark whole.
        startSeen_ = true;
        if (end_ - pos_ >= 3 && std::memcmp(b + pos_, "\xEF\xBB\xBF", 3) == 0) pos_ += 3;
    }
    noteCtrlZ();
}

void LineSource::finish(SourceState state) {
    finished_ = true;
    how_ = state;
    if (state == SourceState::kEnded) return;
    // Damaged data or a failed read: a Ctrl-Z before it ends the text there, as it ends any
    // text (the lines are read up to it and find it). Otherwise the text ends at the last line
    // end read; the bytes from pos_ on hold no line end that has been looked at.
    char* const b = buffer_.get();
    if (std::memchr(b + pos_, 26, end_ - pos_) != nullptr) {
        how_ = SourceState::kEnded;
        return;
    }
    std::size_t cut = end_;
    while (cut > pos_ && b[cut - 1] != '\r' && b[cut - 1] != '\n') --cut;
    end_ = cut;
}

void LineSource::settle() {
    if (pos_ >= end_) fill(pos_);
    if (!skipLineFeed_ || (pos_ >= end_ && !finished_)) return;
    skipLineFeed_ = false;
    if (pos_ < end_ && data_[pos_] == '\n') {
        ++pos_;
        noteCtrlZ();
        if (pos_ >= end_) fill(pos_);
    }
}

std::optional<std::string_view> LineSource::readLine() {
    settle();
    lastCut_ = false;
    if (pos_ >= end_) {
        if (how_ != SourceState::kEnded) return std::nullopt;
        ++lines_;
        return std::string_view();
    }
    std::size_t start = pos_;
    std::size_t i = start;
    std::size_t textLength = kLineBuffer;  // up to the first NUL, at most kLineBuffer
    bool nul = false;
    bool longer = false;  // the line holds more than 65,533 characters
    for (;;) {
        i = NextStop(data_, i, end_, paths_);
        if (i >= end_) {
            if (finished_) break;
            // The line goes on beyond the bytes read. Of what is past 65,533 characters
            // nothing is kept; the rest of the line is looked at as it comes.
            if (i - start > kLineBuffer) {
                end_ = i = start + kLineBuffer;
                longer = true;
            }
            const std::size_t kept = i - start;
            fill(start);
            start = 0;
            i = kept;
            if (end_ < i) return std::nullopt;  // the damage cut this line
            continue;
        }
        const char c = data_[i];
        if (c == '\r' || c == '\n') break;
        if (c == 26) {
            end_ = i;
            finished_ = true;
            how_ = SourceState::kEnded;
            break;
        }
        if (c == '\0') {
            if (!nul) {
                nul = true;
                textLength = std::min(i - start, kLineBuffer);
            }
            i = SkipNuls(data_, i, end_, paths_);
            continue;
        }
        ++i;
    }
    const std::size_t length = std::min(textLength, i - start);
    lastCut_ = textLength == kLineBuffer && (longer || i - start > kLineBuffer);
    std::size_t next = i;
    if (i < end_) {
        ++next;
        if (data_[i] == '\r') {
            if (i + 1 < end_) {
                next += data_[i + 1] == '\n';
            } else if (!finished_) {
                skipLineFeed_ = true;
            }
        }
    }
    pos_ = next;
    noteCtrlZ();
    ++lines_;
    return std::string_view(data_ + start, length);
}

}  // namespace korva
