#include "gametext/archive_source.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace korva {

namespace {

using namespace std::string_view_literals;

// The compressed bytes libarchive asks for, read a block at a time.
constexpr std::size_t kInputBlock = 256 * 1024;

// A stream of the file's compression holding one line feed, each as its tool writes it
// without a name or checksum (see the empty-text test in ArchiveSource::openStream).
std::string_view LineFeedStream(TextForm form) {
    switch (form) {
        case TextForm::kGzip:
            return "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xe3\x02\x00\x93\x06\xd7\x32\x01\x00"
                   "\x00\x00"sv;
        case TextForm::kBzip2:
            return "\x42\x5a\x68\x39\x31\x41\x59\x26\x53\x59\x9e\x7d\x96\x9d\x00\x00\x00\x40\x00"
                   "\x00\x10\x20\x00\x21\x18\x46\x82\xee\x48\xa7\x0a\x12\x13\xcf\xb2\xd3\xa0"sv;
        case TextForm::kXz:
            return "\xfd\x37\x7a\x58\x5a\x00\x00\x00\xff\x12\xd9\x41\x02\x00\x21\x01\x16\x00\x00"
                   "\x00\x74\x2f\xe5\xa3\x01\x00\x00\x0a\x00\x00\x00\x00\x00\x01\x11\x01\xad\xa6"
                   "\x58\x04\x06\x72\x9e\x7a\x01\x00\x00\x00\x00\x00\x59\x5a"sv;
        case TextForm::kZstd:
            return "\x28\xb5\x2f\xfd\x00\x58\x09\x00\x00\x0a"sv;
        default:
            return {};
    }
}

int FilterCode(TextForm form) {
    switch (form) {
        case TextForm::kGzip:
            return ARCHIVE_FILTER_GZIP;
        case TextForm::kBzip2:
            return ARCHIVE_FILTER_BZIP2;
        case TextForm::kXz:
            return ARCHIVE_FILTER_XZ;
        case TextForm::kZstd:
            return ARCHIVE_FILTER_ZSTD;
        default:
            return ARCHIVE_FILTER_NONE;
    }
}

// The frames of a zstd stream followed through their headers alone (the magic number, the
// frame header's fields, each block's header; skippable frames by their size), so that it is
// known where a frame may begin.
class ZstdFrames {
  public:
    bool atFrameStart() const { return step_ == kMagic && have_ == 0; }
    // Once bytes that begin no frame are met, frames are no longer followed.
    void lose() { step_ = kLost; }

    // Walks over p[from, n). Stops early at a frame start at or after stopFrom; gives where it
    // stopped (n when it did not stop).
    std::size_t walk(const unsigned char* p, std::size_t from, std::size_t n,
                     std::size_t stopFrom) {
        std::size_t i = from;
        for (;;) {
            if (atFrameStart() && i >= stopFrom) return i;
            if (i >= n || step_ == kLost) return n;
            if (step_ == kSkip) {
                const std::size_t take = static_cast<std::size_t>(std::min<uint64_t>(skip_, n - i));
                i += take;
                skip_ -= take;
                if (skip_ == 0) collect(afterSkip_);
                continue;
            }
            field_ |= uint64_t{p[i++]} << (8 * have_);
            if (++have_ == need_) fieldDone();
        }
    }

  private:
    enum Step { kMagic, kFrameHeader, kBlockHeader, kSkippableSize, kSkip, kLost };

    void collect(Step step) {
        step_ = step;
        field_ = 0;
        have_ = 0;
        need_ = step == kFrameHeader ? 1 : step == kBlockHeader ? 3 : 4;
    }
    void skipThen(uint64_t count, Step next) {
        if (count == 0) {
            collect(next);
            return;
        }
        step_ = kSkip;
        skip_ = count;
        afterSkip_ = next;
    }
    void fieldDone() {
        switch (step_) {
            case kMagic:
                if (field_ == 0xFD2FB528) {
                    collect(kFrameHeader);
                } else if ((field_ & 0xFFFFFFF0) == 0x184D2A50) {
                    collect(kSkippableSize);
                } else {
                    lose();
                }
                break;
            case kFrameHeader: {
                const unsigned fhd = static_cast<unsigned>(field_);
                if (fhd & 0x08) {  // the reserved bit
                    lose();
                    break;
                }
                const bool single = (fhd >> 5) & 1;
                checksum_ = (fhd >> 2) & 1;
                static constexpr unsigned kDictBytes[4] = {0, 1, 2, 4};
                static constexpr unsigned kSizeBytes[4] = {0, 2, 4, 8};
                const unsigned sizeFlag = fhd >> 6;
                const unsigned sizeBytes = sizeFlag == 0 ? (single ? 1 : 0) : kSizeBytes[sizeFlag];
                skipThen((single ? 0 : 1) + kDictBytes[fhd & 3] + sizeBytes, kBlockHeader);
                break;
            }
            case kBlockHeader: {
                const bool last = field_ & 1;
                const unsigned type = (field_ >> 1) & 3;
                if (type == 3) {
                    lose();
                    break;
                }
                const uint64_t content = type == 1 ? 1 : field_ >> 3;
                skipThen(content + (last && checksum_ ? 4 : 0), last ? kMagic : kBlockHeader);
                break;
            }
            case kSkippableSize:
                skipThen(field_, kMagic);
                break;
            default:
                break;
        }
    }

    Step step_ = kMagic;
    uint64_t field_ = 0;
    unsigned have_ = 0;
    unsigned need_ = 4;
    uint64_t skip_ = 0;
    Step afterSkip_ = kMagic;
    bool checksum_ = false;
};

// The compressed bytes for libarchive: the file's first bytes (already read), then the rest
// of the file, a block at a time. Zero bytes after the last stream are padding. The library
// reads gzip and bzip2 streams past them itself; for xz and zstd they are kept from it: a run
// of zero bytes that begins where a stream may end (anywhere for xz, whose streams never end
// in a zero byte; at a frame's start for zstd) is held back, and passed on only when other
// bytes follow it.
class CompressedInput {
  public:
    CompressedInput(InputFile& file, TextForm form) : file_(file), form_(form) {}

    // From the start of the file again: its first bytes as given, or (offset 0) read anew.
    void restart(std::string first, bool lineFeedAfter) {
        first_ = std::move(first);
        firstPos_ = 0;
        blockPos_ = blockLength_ = 0;
        held_ = toGive_ = 0;
        frames_ = ZstdFrames();
        ended_ = false;
        lineFeedAfter_ = lineFeedAfter;
    }
    int errorCode() const { return errorCode_; }

    // The next bytes for the library: their count, 0 at the end, -1 when the file cannot be
    // read.
    la_ssize_t next(archive* a, const void** out) {
        static constexpr std::array<unsigned char, 4096> kZeros{};
        for (;;) {
            if (toGive_ > 0) {
                const std::size_t n = std::min(toGive_, kZeros.size());
                toGive_ -= n;
                *out = kZeros.data();
                return static_cast<la_ssize_t>(n);
            }
            if (blockPos_ < blockLength_) {
                *out = block_.data() + blockPos_;
                const std::size_t n = blockLength_ - blockPos_;
                blockPos_ = blockLength_;
                return static_cast<la_ssize_t>(n);
            }
            if (ended_) {
                if (!lineFeedAfter_) return 0;
                lineFeedAfter_ = false;
                const std::string_view stream = LineFeedStream(form_);
                *out = stream.data();
                return static_cast<la_ssize_t>(stream.size());
            }
            if (block_.empty()) block_.resize(kInputBlock);
            std::size_t n = 0;
            if (firstPos_ < first_.size()) {
                n = first_.size() - firstPos_;
                std::memcpy(block_.data(), first_.data() + firstPos_, n);
                firstPos_ = first_.size();
            } else {
                const long got = file_.read(block_.data(), block_.size());
                if (got < 0) {
                    errorCode_ = errno;
                    archive_set_error(a, errorCode_, "read failed");
                    return -1;
                }
                n = static_cast<std::size_t>(got);
            }
            if (n == 0) {
                ended_ = true;  // zero bytes still held back were padding
                held_ = 0;
                continue;
            }
            take(n);
        }
    }

  private:
    // A new block of n bytes: what of it goes on now, what is held back.
    void take(std::size_t n) {
        const auto* p = reinterpret_cast<const unsigned char*>(block_.data());
        blockPos_ = 0;
        blockLength_ = n;
        if (form_ != TextForm::kXz && form_ != TextForm::kZstd) return;
        std::size_t zeros = n;  // the start of the block's last run of zero bytes
        while (zeros > 0 && p[zeros - 1] == 0) --zeros;
        if (held_ > 0) {
            if (zeros == 0) {  // still nothing but zero bytes
                held_ += n;
                blockLength_ = 0;
                return;
            }
            // Other bytes follow: the zero bytes held back were no padding.
            toGive_ = held_;
            held_ = 0;
            frames_.lose();
        }
        std::size_t cut = zeros;
        if (form_ == TextForm::kZstd) {
            frames_.walk(p, 0, zeros, n + 1);
            cut = frames_.walk(p, zeros, n, zeros);
        }
        held_ = n - cut;
        blockLength_ = cut;
    }

    InputFile& file_;
    TextForm form_;
    std::string first_;
    std::size_t firstPos_ = 0;
    std::vector<char> block_;
    std::size_t blockPos_ = 0;
    std::size_t blockLength_ = 0;
    std::size_t held_ = 0;    // zero bytes held back
    std::size_t toGive_ = 0;  // zero bytes to pass on before the block
    ZstdFrames frames_;
    bool ended_ = false;
    bool lineFeedAfter_ = false;
    int errorCode_ = 0;
};

struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchiveHandle = std::unique_ptr<archive, ArchiveFree>;

bool NamedPgn(archive_entry* entry) {
    const char* name = archive_entry_pathname(entry);
    if (name == nullptr) return false;
    const std::string_view n(name);
    if (n.size() < 4) return false;
    std::string ending(n.substr(n.size() - 4));
    for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return ending == ".pgn";
}

// A header read, perhaps with a warning (a name the library could not convert, say).
bool HeaderRead(int result) {
    return result == ARCHIVE_OK || result == ARCHIVE_WARN;
}

bool Regular(archive_entry* entry) {
    return archive_entry_filetype(entry) == AE_IFREG;
}

class ArchiveSource : public ByteSource {
  public:
    ArchiveSource(InputFile file, std::string first, TextForm form)
        : file_(std::move(file)), input_(file_, form), form_(form), first_(std::move(first)) {}

    SourceRead read(char* to, std::size_t room) override {
        if (phase_ == Phase::kStart) start();
        switch (phase_) {
            case Phase::kStream:
                return readStream(to, room);
            case Phase::kMembers:
                return readMembers(to, room);
            default:
                return {0, state_};
        }
    }
    int errorCode() const override { return input_.errorCode(); }

  private:
    enum class Phase { kStart, kStream, kMembers, kEnded };
    enum class Layout { kStream, kTar, kZip };

    bool compressed() const { return FilterCode(form_) != ARCHIVE_FILTER_NONE; }

    // A new reader over the file from its start, reading it as the layout says.
    bool open(Layout layout, bool lineFeedAfter = false) {
        if (opened_) {
            if (file_.seek(0, SEEK_SET) != 0) return false;
            input_.restart({}, lineFeedAfter);
        } else if (!compressed() && file_.seek(0, SEEK_SET) == 0) {
            // Read from its start again, so that the reader's seeks find the offsets they ask.
            input_.restart({}, lineFeedAfter);
        } else {
            input_.restart(std::move(first_), lineFeedAfter);
        }
        opened_ = true;
        archive_.reset(archive_read_new());
        archive* a = archive_.get();
        if (a == nullptr) return false;
        if (compressed()) archive_read_append_filter(a, FilterCode(form_));
        switch (layout) {
            case Layout::kStream:
                archive_read_support_format_raw(a);
                break;
            case Layout::kTar:
                archive_read_support_format_tar(a);
                break;
            case Layout::kZip:
                archive_read_support_format_zip(a);
                break;
        }
        archive_read_set_callback_data(a, this);
        archive_read_set_read_callback(a, [](archive* ar, void* data, const void** out) {
            return static_cast<ArchiveSource*>(data)->input_.next(ar, out);
        });
        if (!compressed() && file_.regular()) {
            archive_read_set_seek_callback(
                a, [](archive*, void* data, la_int64_t offset, int whence) -> la_int64_t {
                    auto* self = static_cast<ArchiveSource*>(data);
                    self->input_.restart({}, false);  // nothing read ahead stays valid
                    return self->file_.seek(offset, whence);
                });
            archive_read_set_skip_callback(
                a, [](archive*, void* data, la_int64_t request) -> la_int64_t {
                    auto* self = static_cast<ArchiveSource*>(data);
                    const int64_t at = self->file_.seek(0, SEEK_CUR);
                    if (at < 0 || self->file_.seek(request, SEEK_CUR) < 0) return 0;
                    self->input_.restart({}, false);
                    return request;
                });
        }
        return archive_read_open1(a) == ARCHIVE_OK;
    }

    void start() {
        if (form_ == TextForm::kZip || form_ == TextForm::kTar) {
            startMembers(form_ == TextForm::kZip ? Layout::kZip : Layout::kTar);
        } else {
            openStream();
        }
    }

    // One compressed stream: its text, unless it holds a tar.
    void openStream() {
        archive_entry* entry = nullptr;
        if (!open(Layout::kStream) ||
            !HeaderRead(archive_read_next_header(archive_.get(), &entry))) {
            // The library gives neither a byte nor an error when a stream holds no text at all
            // and when it is damaged before its first byte. The stream is read once more with
            // a stream of one line feed after it: only a whole stream gives that line feed
            // alone.
            endEmptyOrDamaged();
            return;
        }
        // The first bytes of the text tell a tar.
        startEntry();
        peek_.resize(kFormBytes);
        std::size_t got = 0;
        while (got < peek_.size()) {
            const la_ssize_t n = readEntry(peek_.data() + got, peek_.size() - got);
            if (n <= 0) {
                peekEnd_ = n == 0 ? streamEnd() : failure();
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        peek_.resize(got);
        if (got == kFormBytes && std::string_view(peek_).substr(257, 5) == "ustar"sv) {
            peek_.clear();
            startMembers(Layout::kTar);
            return;
        }
        phase_ = Phase::kStream;
    }

    void endEmptyOrDamaged() {
        SourceState end =
            input_.errorCode() != 0 ? SourceState::kReadFailed : SourceState::kDamaged;
        archive_entry* entry = nullptr;
        if (end == SourceState::kDamaged && open(Layout::kStream, true) &&
            HeaderRead(archive_read_next_header(archive_.get(), &entry))) {
            startEntry();
            char text[2];
            std::size_t got = 0;
            la_ssize_t n = -1;
            while (got < sizeof text && (n = readEntry(text + got, sizeof text - got)) > 0) {
                got += static_cast<std::size_t>(n);
            }
            if (got == 1 && text[0] == '\n' && n == 0) end = SourceState::kEnded;
        }
        if (input_.errorCode() != 0) end = SourceState::kReadFailed;
        finish(end);
    }

    SourceRead readStream(char* to, std::size_t room) {
        if (peekPos_ < peek_.size()) {
            const std::size_t n = std::min(room, peek_.size() - peekPos_);
            std::memcpy(to, peek_.data() + peekPos_, n);
            peekPos_ += n;
            if (peekPos_ < peek_.size() || peekEnd_ == SourceState::kMore) {
                return {n, SourceState::kMore};
            }
            return {n, finish(peekEnd_)};
        }
        if (peekEnd_ != SourceState::kMore) return {0, finish(peekEnd_)};
        const la_ssize_t n = readEntry(to, room);
        if (n > 0) return {static_cast<std::size_t>(n), SourceState::kMore};
        return {0, finish(n == 0 ? streamEnd() : failure())};
    }

    // The stream has ended as far as the library reads it. It reads gzip and bzip2 streams
    // one after another as long as the next one's header is whole, and passes over what
    // follows them; so when what follows begins as a stream of the kind, the file is a stream
    // cut short.
    SourceState streamEnd() {
        if (form_ != TextForm::kGzip && form_ != TextForm::kBzip2) return SourceState::kEnded;
        const std::string_view magic = form_ == TextForm::kGzip ? "\x1F\x8B"sv : "BZh"sv;
        archive* a = archive_.get();
        const la_int64_t read = archive_filter_bytes(a, archive_filter_count(a) - 1);
        char rest[3];
        const long n = file_.regular() && read >= 0 ? file_.readAt(read, rest, magic.size()) : 0;
        if (n > 0 && magic.starts_with(std::string_view(rest, static_cast<std::size_t>(n)))) {
            return SourceState::kDamaged;
        }
        return SourceState::kEnded;
    }

    // The members: those named ".pgn" when there is one, else every regular member. The
    // archive is read up to its first regular ".pgn" member, which is then read on from
    // there; when it holds none, it is read again from its start.
    void startMembers(Layout layout) {
        phase_ = Phase::kMembers;
        if (!open(layout)) {
            finish(failure());
            return;
        }
        archive* a = archive_.get();
        archive_entry* entry = nullptr;
        for (;;) {
            if (!HeaderRead(archive_read_next_header(a, &entry))) break;
            if (Regular(entry) && NamedPgn(entry)) {
                pgnOnly_ = true;
                inMember_ = true;
                memberText_ = false;
                startEntry();
                return;
            }
            if (archive_read_data_skip(a) != ARCHIVE_OK) break;
        }
        if (input_.errorCode() != 0 || !open(layout)) finish(failure());
    }

    SourceRead readMembers(char* to, std::size_t room) {
        archive* a = archive_.get();
        for (;;) {
            if (lineEndOwed_) {
                lineEndOwed_ = false;
                to[0] = '\n';
                return {1, SourceState::kMore};
            }
            if (inMember_) {
                const la_ssize_t n = readEntry(to, room);
                if (n < 0) return {0, finish(failure())};
                std::size_t length = static_cast<std::size_t>(n);
                if (n == 0) {
                    inMember_ = false;
                } else if (const void* z = std::memchr(to, 26, length)) {
                    // A Ctrl-Z ends the member's text; the rest of it is passed over.
                    length = static_cast<std::size_t>(static_cast<const char*>(z) - to);
                    inMember_ = false;
                }
                if (length > 0) {
                    memberText_ = true;
                    memberLast_ = to[length - 1];
                }
                // The member's last line ends with the member.
                if (!inMember_) lineEndOwed_ = memberText_ && memberLast_ != '\n';
                if (length > 0) return {length, SourceState::kMore};
                continue;
            }
            archive_entry* entry = nullptr;
            const int r = archive_read_next_header(a, &entry);
            if (r == ARCHIVE_EOF) return {0, finish(SourceState::kEnded)};
            if (!HeaderRead(r)) return {0, finish(failure())};
            if (Regular(entry) && (!pgnOnly_ || NamedPgn(entry))) {
                inMember_ = true;
                memberText_ = false;
                startEntry();
            }
        }
    }

    // Copies the next bytes of the entry being read: the blocks the library gives are taken
    // one after another, so that every byte it gave before damage is passed on. A gap
    // between blocks (a hole of a sparse member) is no text and is passed over. Gives the
    // count, 0 at the entry's end, or the library's negative result.
    la_ssize_t readEntry(char* to, std::size_t room) {
        while (blockLeft_ == 0) {
            const void* block = nullptr;
            std::size_t size = 0;
            la_int64_t offset = 0;
            const int r = archive_read_data_block(archive_.get(), &block, &size, &offset);
            if (r == ARCHIVE_EOF) return 0;
            if (r < ARCHIVE_OK) return r;  // a warning too: a checksum found wrong, say
            block_ = static_cast<const char*>(block);
            blockLeft_ = size;
        }
        const std::size_t n = std::min(room, blockLeft_);
        std::memcpy(to, block_, n);
        block_ += n;
        blockLeft_ -= n;
        return static_cast<la_ssize_t>(n);
    }
    void startEntry() { blockLeft_ = 0; }

    SourceState failure() const {
        return input_.errorCode() != 0 ? SourceState::kReadFailed : SourceState::kDamaged;
    }
    SourceState finish(SourceState state) {
        phase_ = Phase::kEnded;
        state_ = state;
        archive_.reset();
        return state;
    }

    InputFile file_;
    CompressedInput input_;
    TextForm form_;
    std::string first_;
    ArchiveHandle archive_;
    bool opened_ = false;
    Phase phase_ = Phase::kStart;
    SourceState state_ = SourceState::kMore;
    // A single stream: its first bytes, read to tell a tar, and how the reading of them ended.
    std::string peek_;
    std::size_t peekPos_ = 0;
    SourceState peekEnd_ = SourceState::kMore;  // how the text ended while it was peeked at
    // The entry being read: what is left of the block the library gave, and where it ends.
    const char* block_ = nullptr;
    std::size_t blockLeft_ = 0;
    // Members.
    bool pgnOnly_ = false;
    bool inMember_ = false;
    bool memberText_ = false;
    char memberLast_ = 0;
    bool lineEndOwed_ = false;
};

}  // namespace

std::unique_ptr<ByteSource> MakeArchiveSource(InputFile file, std::string first, TextForm form) {
    return std::make_unique<ArchiveSource>(std::move(file), std::move(first), form);
}

}  // namespace korva
