#pragma once
// The file operations KORVA needs, in one place: read a whole file of bytes, create or
// append to a text file, delete a file. Names are used as entered, relative to the working
// directory unless they carry a path.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "console/descriptor.h"
#include "console/interrupted_writes.h"

namespace korva {

// Reads the whole file into bytes, or its first maxBytes when it is longer. On failure gives
// false with the operating system's result code (errno; a directory counts as a failed open
// with EISDIR).
bool ReadWholeFile(const std::string& name, std::string& bytes, int& errorCode,
                   std::size_t maxBytes = SIZE_MAX);

// Where the bytes of an OutputFile go: the file's own writes, flush to the disk and close.
// Each gives 0 or the operating system's result code. Tests put one in front of the real file
// that fails where they want it to.
class FileSink {
  public:
    virtual ~FileSink() = default;
    // Writes all of the bytes.
    virtual int write(std::string_view bytes) = 0;
    // Makes the bytes written so far durable.
    virtual int sync() = 0;
    // Closes the file; called at most once, nothing is written after it.
    virtual int close() = 0;
};

// Given the sink of a file just opened, gives the one its bytes are written through.
using SinkWrapper = std::function<std::unique_ptr<FileSink>(std::unique_ptr<FileSink>)>;

enum class WriteMode {
    // After the content of an existing file, holding an exclusive lock (flock) on it while it
    // is open, so that two appends never interleave: the second waits for the first. When
    // writing fails, the file is cut back to the length it had before.
    kAppend,
    // The file written anew. An existing file must be open for writing; the new content goes
    // to a temporary file beside it (beside the file a symbolic link names), which takes the
    // old file's permission bits and replaces it by rename once complete and closed. A
    // device, a pipe or a socket is written in place, opened without waiting (a pipe with no
    // reader is a failed write), and never renamed over. A file with several hard links and
    // one in a folder that refuses a new file are written in place too, after their old
    // content is copied to the system's temporary folder: a failed write puts it back.
    kReplace,
    // Always through the temporary file and the rename for a regular file, whether or not the
    // old file may be written: a failure leaves the old file as it was. A device, a pipe or a
    // socket is written in place, as above.
    kReplaceWhole,
};

// A text file being written, through a buffer. The first failure of a write, the flush, the
// close or the rename is kept; from then on nothing is written, a temporary file is removed,
// an appended file cut back and a file written in place given its old content back. A file
// dropped before close() is discarded the same way, and so is one being written when an
// interrupt ends the program (see interrupted_writes.h). A temporary file is named
// ".NAME.PID.tmp", or ".korva.PID.N.tmp" when that name is too long for its folder.
class OutputFile {
  public:
    struct Failure {
        bool atOpen = false;  // the file could not be opened, nor made
        int code = 0;         // the operating system's result code
    };

    // The file, or the failure when it cannot be opened or writing it is refused.
    static Result<OutputFile, Failure> Open(const std::string& name, WriteMode mode,
                                            const SinkWrapper& wrap = {});

    // Standard output, written in place (a copy of its descriptor, closed at the close); what
    // a failed write leaves there stays.
    static Result<OutputFile, Failure> StandardOutput(const SinkWrapper& wrap = {});

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    ~OutputFile();

    // False once anything failed.
    bool write(std::string_view text);
    bool writeLine(std::string_view text = {}) { return write(text) && write("\n"); }
    // Writes the rest, closes the file and puts it in place; false when that or anything
    // before failed.
    bool close();
    // The result code of the first failure; 0 while there is none.
    int errorCode() const { return errorCode_; }
    // After a failed in-place write whose old content could not be written back: the name of
    // the copy that holds it. Empty otherwise.
    const std::string& keptCopy() const { return keptCopy_; }

    // What a failure (or an interrupt) must undo; filled by Open.
    struct Undo {
        std::string temporary;  // the temporary file, renamed to target at the close
        std::string target;
        Descriptor restoreFd;  // the file cut back to restoreLength, or filled from the backup
        long long restoreLength = 0;
        Descriptor backupFd;  // the copy of an in-place file's old content
        std::string backup;
    };

  private:
    OutputFile(std::unique_ptr<FileSink> sink, Undo undo);
    bool flush();
    bool fail(int code);
    // The undo as the interrupt handler and the failure's undo take it.
    PendingWrite pendingWrite() const;
    // Keeps the undo for the interrupt handler, or forgets it.
    void keepPending();
    void forgetPending();

    std::unique_ptr<FileSink> sink_;
    std::string buffer_;
    Undo undo_;
    std::string keptCopy_;
    int pending_ = -1;
    int errorCode_ = 0;
    bool closed_ = false;
};

// Deletes the file; false when it could not be deleted.
bool DeleteFile(const std::string& name);

}  // namespace korva
