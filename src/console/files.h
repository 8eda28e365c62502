#pragma once
// The file operations KORVA needs, in one place: read a whole file of bytes, create or
// append to a text file, delete a file. Names are used as entered, relative to the working
// directory unless they carry a path.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korva {

// Reads the whole file into bytes, or its first maxBytes when it is longer. On failure gives
// false with the operating system's result code (errno; a directory counts as a failed open
// with EISDIR).
bool ReadWholeFile(const std::string& name, std::string& bytes, int& errorCode,
                   std::size_t maxBytes = SIZE_MAX);

// A text file being written. Write errors after opening are ignored.
class OutputFile {
public:
    // append: open an existing file and write after its content (the file must exist);
    // otherwise create it anew, replacing an existing one. Nothing when the open fails.
    static std::optional<OutputFile> Open(const std::string& name, bool append);

    void write(std::string_view text);
    void writeLine(std::string_view text = {}) {
        write(text);
        write("\n");
    }
    void close();

private:
    struct Closer {
        void operator()(std::FILE* f) const {
            if (f) std::fclose(f);
        }
    };
    explicit OutputFile(std::FILE* f) : file_(f) {}
    std::unique_ptr<std::FILE, Closer> file_;
};

// Deletes the file; false when it could not be deleted.
bool DeleteFile(const std::string& name);

}  // namespace korva
