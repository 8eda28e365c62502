#pragma once
// A file opened for reading, closed when the object goes. Names are used as entered, relative
// to the working directory unless they carry a path.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/result.h"
#include "console/descriptor.h"

namespace korva {

class InputFile {
  public:
    // Opens the file for reading; the operating system's result code (errno) when it cannot
    // be opened. A folder counts as such, with EISDIR.
    static Result<InputFile, int> Open(const std::string& name);
    // Opens the file only when it is a regular file, and never waits to do so: a FIFO, a
    // device or a folder is left unopened (opening a FIFO waits for its writer). Nothing when
    // it is not a regular file or cannot be opened.
    static std::optional<InputFile> OpenRegular(const std::string& name);

    InputFile(InputFile&& other) noexcept = default;
    InputFile& operator=(InputFile&& other) noexcept = default;

    // Reads up to room bytes into to: the count, 0 at the end of the file, or -1 with the
    // result code in errno.
    long read(char* to, std::size_t room);
    // Reads up to room bytes from offset on, leaving the file's position as it is: the count,
    // or -1 with the result code in errno.
    long readAt(int64_t offset, char* to, std::size_t room);
    // Moves to offset counted as lseek counts it (whence SEEK_SET, SEEK_CUR or SEEK_END):
    // the new offset, or -1 when the file cannot seek.
    int64_t seek(int64_t offset, int whence);
    // From when flag is set (by another thread), every read fails with ECANCELED: a file
    // read on a worker thread is given up between two reads. The flag outlives the file.
    void cancelWhen(const std::atomic<bool>& flag) { cancel_ = &flag; }
    // True for a regular file, which can be read again from its start.
    bool regular() const { return regular_; }
    // The size of a regular file when it was opened.
    int64_t size() const { return size_; }

    // The bytes every input file of the program has read so far, on any thread (what a
    // progress line shows).
    static int64_t BytesReadByAll();

  private:
    InputFile(Descriptor fd, bool regular, int64_t size)
        : fd_(std::move(fd)), regular_(regular), size_(size) {}
    bool cancelled() const;
    Descriptor fd_;
    bool regular_ = false;
    int64_t size_ = 0;
    const std::atomic<bool>* cancel_ = nullptr;
};

}  // namespace korva
