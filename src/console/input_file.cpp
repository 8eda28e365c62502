/*
 * Opens files for reading through POSIX descriptors and reads them in sequence or at an offset.
 * Open and OpenRegular judge the file by fstat on the descriptor they hold, so the recorded kind
 * and size belong to the file really opened. Both read methods look at the cancel flag first, then
 * repeat a call a signal interrupted, and add what they got to one counter shared by all threads.
 */
#include "console/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace korva {

namespace {
// Relaxed order is enough, as the total guards no other data.
std::atomic<int64_t> g_bytesRead{0};

long Counted(ssize_t n) {
    if (n > 0) g_bytesRead.fetch_add(static_cast<int64_t>(n), std::memory_order_relaxed);
    return static_cast<long>(n);
}
}  // namespace

int64_t InputFile::BytesReadByAll() {
    return g_bytesRead.load(std::memory_order_relaxed);
}

Result<InputFile, int> InputFile::Open(const std::string& name) {
    // c_str() would be cut at an embedded NUL and name a different file.
    if (name.find('\0') != std::string::npos) return Fail(ENOENT);
    InputFile file(Descriptor(::open(name.c_str(), O_RDONLY | O_CLOEXEC)), false, 0);
    const int fd = file.fd_.get();
    if (fd < 0) return Fail(errno);
    struct stat st;
    if (fstat(fd, &st) != 0) return Fail(errno);
    if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
    file.regular_ = S_ISREG(st.st_mode);
    file.size_ = file.regular_ ? static_cast<int64_t>(st.st_size) : 0;
    return file;
}

std::optional<InputFile> InputFile::OpenRegular(const std::string& name) {
    struct stat st;
    if (name.find('\0') != std::string::npos || ::stat(name.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    // Should the name have come to stand for something else since, O_NONBLOCK keeps the open
    // from waiting on it, and what it opened is not kept.
    InputFile file(Descriptor(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)),
                   false, 0);
    const int fd = file.fd_.get();
    if (fd < 0) return std::nullopt;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // O_NONBLOCK served the open alone; it is cleared and the other flags are kept.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return std::nullopt;
    file.regular_ = true;
    file.size_ = static_cast<int64_t>(st.st_size);
    return file;
}

bool InputFile::cancelled() const {
    if (cancel_ == nullptr || !cancel_->load(std::memory_order_relaxed)) return false;
    // Callers look in errno after -1, so a cancelled read must set it too.
    errno = ECANCELED;
    return true;
}

long InputFile::read(char* to, std::size_t room) {
    if (cancelled()) return -1;
    for (;;) {
        const ssize_t n = ::read(fd_.get(), to, room);
        if (n >= 0 || errno != EINTR) return Counted(n);
    }
}

long InputFile::readAt(int64_t offset, char* to, std::size_t room) {
    if (cancelled()) return -1;
    for (;;) {
        const ssize_t n = ::pread(fd_.get(), to, room, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR) return Counted(n);
    }
}

int64_t InputFile::seek(int64_t offset, int whence) {
    // This -1 leaves errno untouched, unlike one from lseek.
    if (!regular_) return -1;
    return static_cast<int64_t>(::lseek(fd_.get(), static_cast<off_t>(offset), whence));
}

}  // namespace korva
