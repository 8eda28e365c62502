#include "console/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace korva {

bool ReadWholeFile(const std::string& name, std::string& bytes, int& errorCode,
                   std::size_t maxBytes) {
    bytes.clear();
    errorCode = 0;
    if (name.find('\0') != std::string::npos) {
        errorCode = ENOENT;
        return false;
    }
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        errorCode = errno;
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        errorCode = errno;
        ::close(fd);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        errorCode = EISDIR;
        ::close(fd);
        return false;
    }
    // Straight into the string, in pieces: each piece is cleared just before it is read
    // into, while it is in the cache. A regular file's size is known beforehand; what does not
    // fit the room reserved for it (a file of unknown size, one that grew) comes through a
    // buffer.
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        bytes.reserve(std::min(static_cast<std::size_t>(st.st_size), maxBytes));
    }
    constexpr std::size_t kPiece = 1 << 16;
    char buffer[kPiece];
    std::size_t got = 0;
    while (got < maxBytes) {
        const std::size_t room = std::min({bytes.capacity() - got, kPiece, maxBytes - got});
        ssize_t n;
        if (room > 0) {
            bytes.resize(got + room);
            n = ::read(fd, bytes.data() + got, room);
        } else {
            n = ::read(fd, buffer, std::min(kPiece, maxBytes - got));
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            errorCode = errno;
            ::close(fd);
            bytes.clear();
            return false;
        }
        if (n == 0) break;
        if (room == 0) {
            bytes.resize(got);
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    ::close(fd);
    return true;
}

std::optional<OutputFile> OutputFile::Open(const std::string& name, bool append) {
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    int flags = O_WRONLY | O_CLOEXEC | (append ? O_APPEND : (O_CREAT | O_TRUNC));
    int fd = ::open(name.c_str(), flags, 0666);
    if (fd < 0) return std::nullopt;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::FILE* f = fdopen(fd, append ? "a" : "w");
    if (f == nullptr) {
        ::close(fd);
        return std::nullopt;
    }
    return OutputFile(f);
}

void OutputFile::write(std::string_view text) {
    // An empty view may hold no pointer at all, and fwrite must not be given none.
    if (file_ && !text.empty()) std::fwrite(text.data(), 1, text.size(), file_.get());
}

void OutputFile::close() { file_.reset(); }

bool DeleteFile(const std::string& name) { return ::unlink(name.c_str()) == 0; }

}  // namespace korva
