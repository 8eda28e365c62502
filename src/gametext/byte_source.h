#pragma once
// Where the reader's bytes come from: a file read as it is, a decompressor over a compressed
// file or archive, or bytes held in memory, all behind one small interface. A game file is
// read piece by piece, never as a whole.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "console/input_file.h"

namespace korva {

// How far a source has got: it may go on, or its text has ended (wholly, at damaged data, or
// at a read that failed).
enum class SourceState { kMore, kEnded, kDamaged, kReadFailed };

struct SourceRead {
    std::size_t bytes = 0;                   // the bytes written
    SourceState state = SourceState::kMore;  // after them
};

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Writes the next bytes of the text, at most room (room > 0), to to. A read with bytes
    // and a state other than kMore gives the text's last bytes; once the text has ended every
    // further read gives no bytes and the same state.
    virtual SourceRead read(char* to, std::size_t room) = 0;
    // The operating system's result code of the read that failed (kReadFailed), else 0.
    virtual int errorCode() const { return 0; }
    // The regular file a plain source reads as it is, which may also be read in pieces
    // side by side (gametext/file_pieces.h); none for any other source.
    virtual InputFile* regularFile() { return nullptr; }
};

// Bytes held in memory.
class MemorySource : public ByteSource {
  public:
    explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
    SourceRead read(char* to, std::size_t room) override;

  private:
    std::string bytes_;
    std::size_t pos_ = 0;
};

// What a game file's first bytes show it to be.
enum class TextForm { kPlain, kGzip, kBzip2, kXz, kZstd, kZip, kTar };

// The bytes that decide: the form is read from the first kFormBytes bytes of a file.
inline constexpr std::size_t kFormBytes = 262;

// The form that begins with these bytes (the first kFormBytes of a file, or all of a shorter
// one): a compression or archive by its magic number, a tar by "ustar" at offset 257, else
// plain text. Only the content decides, never the name.
TextForm FormOf(std::string_view first);

// A game file opened for reading through the source its content calls for.
struct OpenedText {
    std::unique_ptr<ByteSource> source;  // none when the file could not be opened
    int errorCode = 0;                   // then the operating system's result code
    TextForm form = TextForm::kPlain;
};

// Opens the file and reads its first bytes to choose its source: a plain file is read as it
// is, anything else through the decompressor or archive reader for its form. The failures
// reported here are those of the file itself (it is missing, a folder, unreadable); damaged
// compressed data is reported by the source as it reads.
OpenedText OpenGameText(const std::string& name);
// The same for a file already open.
OpenedText OpenGameText(InputFile file);

// The bytes of a regular file from offset on, read as they are (the file must outlive the
// source).
std::unique_ptr<ByteSource> FileFromOffset(InputFile& file, int64_t offset);

}  // namespace korva
