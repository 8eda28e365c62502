/*
 * Finds out from a file's first bytes how it is to be read, and reads files and memory whose bytes
 * need no unpacking. OpenGameText takes up to kFormBytes bytes from the file, FormOf judges them,
 * and the chosen source is given both the open file and those bytes, because the file's read
 * position already stands past them. The file sources here keep their final state, so a read after
 * the end or a failure repeats it without touching the file again.
 */
#include "gametext/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "console/input_file.h"
#include "gametext/archive_source.h"

namespace korva {

// The last bytes come together with kEnded, and a further read gives 0 bytes and kEnded again.
// pos_ never passes the size, so the subtraction cannot wrap.
SourceRead MemorySource::read(char* to, std::size_t room) {
    const std::size_t n = std::min(room, bytes_.size() - pos_);
    std::memcpy(to, bytes_.data() + pos_, n);
    pos_ += n;
    return {n, pos_ < bytes_.size() ? SourceState::kMore : SourceState::kEnded};
}

namespace {

// substr stops at the end of the bytes, so a text shorter than the magic just compares unequal.
bool Begins(std::string_view bytes, std::string_view magic) {
    return bytes.substr(0, magic.size()) == magic;
}

// A file read as it is. Its first bytes, read to find its form, come first.
class FileSource : public ByteSource {
  public:
    FileSource(InputFile file, std::string first)
        : file_(std::move(file)), first_(std::move(first)) {}

    SourceRead read(char* to, std::size_t room) override {
        if (state_ != SourceState::kMore) return {0, state_};
        std::size_t n = 0;
        if (!first_.empty()) {
            n = std::min(room, first_.size());
            std::memcpy(to, first_.data(), n);
            first_.erase(0, n);
            // A full buffer must return here: a file read with no room left could give 0 and pass
            // for the end of the file. With room 100 and 262 bytes held, two reads are served from
            // first_ alone and the third gives the last 62 and up to 38 from the file.
            if (n == room) return {n, state_};
        }
        const long got = file_.read(to + n, room - n);
        if (got < 0) {
            // errno is taken at once, before another call can change it.
            errorCode_ = errno;
            state_ = SourceState::kReadFailed;
        } else if (got == 0) {
            state_ = SourceState::kEnded;
        }
        // Held bytes copied above still count when the file read ends or fails, so they go out
        // with the final state.
        return {n + static_cast<std::size_t>(got > 0 ? got : 0), state_};
    }
    int errorCode() const override { return errorCode_; }
    // The pointer is to this source's own member, so it is good only while the source lives.
    InputFile* regularFile() override { return file_.regular() ? &file_ : nullptr; }

  private:
    InputFile file_;
    std::string first_;
    SourceState state_ = SourceState::kMore;
    int errorCode_ = 0;
};

// A regular file's bytes from an offset on, read where they stand.
class OffsetSource : public ByteSource {
  public:
    OffsetSource(InputFile& file, int64_t offset) : file_(file), offset_(offset) {}

    SourceRead read(char* to, std::size_t room) override {
        if (state_ != SourceState::kMore) return {0, state_};
        const long got = file_.readAt(offset_, to, room);
        if (got < 0) {
            errorCode_ = errno;
            state_ = SourceState::kReadFailed;
            return {0, state_};
        }
        if (got == 0) state_ = SourceState::kEnded;
        offset_ += got;
        return {static_cast<std::size_t>(got), state_};
    }
    int errorCode() const override { return errorCode_; }

  private:
    InputFile& file_;
    int64_t offset_;
    SourceState state_ = SourceState::kMore;
    int errorCode_ = 0;
};

}  // namespace

std::unique_ptr<ByteSource> FileFromOffset(InputFile& file, int64_t offset) {
    return std::make_unique<OffsetSource>(file, offset);
}

TextForm FormOf(std::string_view first) {
    using namespace std::string_view_literals;
    if (Begins(first, "\x1F\x8B"sv)) return TextForm::kGzip;
    // Plain text could also begin with "BZh" and a digit, so the six bytes after them must match
    // too: the mark of a block, or the end mark that comes first in an empty stream.
    if (first.size() >= 10 && Begins(first, "BZh"sv) && first[3] >= '1' && first[3] <= '9' &&
        (first.substr(4, 6) == "\x31\x41\x59\x26\x53\x59"sv ||
         first.substr(4, 6) == "\x17\x72\x45\x38\x50\x90"sv)) {
        return TextForm::kBzip2;
    }
    if (Begins(first, "\xFD\x37\x7A\x58\x5A\x00"sv)) return TextForm::kXz;
    if (Begins(first, "\x28\xB5\x2F\xFD"sv)) return TextForm::kZstd;
    // The low four bits of the first byte are free, so 0x50 to 0x5F all match. A zip begins with
    // 0x50 as well, but its second byte differs.
    if (first.size() >= 4 && (static_cast<unsigned char>(first[0]) & 0xF0) == 0x50 &&
        first.substr(1, 3) == "\x2A\x4D\x18"sv) {
        return TextForm::kZstd;  // a skippable frame first
    }
    if (Begins(first, "PK\x03\x04"sv) || Begins(first, "PK\x05\x06"sv)) return TextForm::kZip;
    if (first.size() >= 262 && first.substr(257, 5) == "ustar"sv) return TextForm::kTar;
    return TextForm::kPlain;
}

OpenedText OpenGameText(const std::string& name) {
    Result<InputFile, int> file = InputFile::Open(name);
    if (!file) return {nullptr, file.error(), TextForm::kPlain};
    return OpenGameText(std::move(file.value()));
}

OpenedText OpenGameText(InputFile file) {
    OpenedText opened;
    // The bytes that decide the form; a failed read here is a failed open, as it was when the
    // whole file was read at once.
    std::string first(kFormBytes, '\0');
    std::size_t got = 0;
    // A read may give fewer bytes than asked for. Without the loop a short first read could hide
    // the "ustar" that ends at byte 262, and a tar would pass for plain text.
    while (got < first.size()) {
        const long n = file.read(first.data() + got, first.size() - got);
        if (n < 0) {
            opened.errorCode = errno;
            return opened;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    // A file shorter than kFormBytes would otherwise hand on the filling zero bytes as text.
    first.resize(got);
    opened.form = FormOf(first);
    if (opened.form == TextForm::kPlain) {
        opened.source = std::make_unique<FileSource>(std::move(file), std::move(first));
    } else {
        opened.source = MakeArchiveSource(std::move(file), std::move(first), opened.form);
    }
    return opened;
}

}  // namespace korva
