#include "console/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "console/descriptor.h"
#include "console/interrupted_writes.h"

namespace korva {

bool ReadWholeFile(const std::string& name, std::string& bytes, int& errorCode,
                   std::size_t maxBytes) {
    bytes.clear();
    errorCode = 0;
    if (name.find('\0') != std::string::npos) {
        errorCode = ENOENT;
        return false;
    }
    const Descriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    const int fd = file.get();
    if (fd < 0) {
        errorCode = errno;
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        errorCode = errno;
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        errorCode = EISDIR;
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
    return true;
}

namespace {

// The bytes written through the buffer of an OutputFile reach the file here, in one system
// call a buffer (more only when the system takes part of it).
class DescriptorSink final : public FileSink {
  public:
    explicit DescriptorSink(Descriptor fd) : fd_(std::move(fd)) {}

    int write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (n == 0) return EIO;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return 0;
    }
    int sync() override {
        // A file that cannot be synced (a pipe, a device) has nothing to lose.
        return ::fsync(fd_.get()) == 0 || errno == EINVAL ? 0 : errno;
    }
    int close() override { return fd_.close(); }

  private:
    Descriptor fd_;
};

constexpr std::size_t kBufferSize = 1 << 16;
constexpr int kMaxLinks = 40;

// The file a name stands for once every symbolic link is followed; the name itself when it is
// not a link, and the last name reached when a link leads nowhere.
std::string FollowLinks(const std::string& name) {
    std::filesystem::path path = name;
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::error_code ec;
        const std::filesystem::path link = std::filesystem::read_symlink(path, ec);
        if (ec) break;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return path.string();
}

// The folder part of a name, with its slash; empty for a name in the working directory.
std::string FolderOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// ".NAME.PID.tmp" in the folder of the file.
std::string TemporaryNameBeside(const std::string& file) {
    const std::string folder = FolderOf(file);
    return folder + "." + file.substr(folder.size()) + "." + std::to_string(::getpid()) + ".tmp";
}

// ".korva.PID.N.tmp" in the folder of the file, N counting the short names this process made.
std::string ShortTemporaryNameBeside(const std::string& file) {
    static std::atomic<unsigned> made{0};
    return FolderOf(file) + ".korva." + std::to_string(::getpid()) + "." + std::to_string(++made) +
           ".tmp";
}

// Creates the temporary file; one left by an earlier process of the same number goes first.
// No descriptor, with errno, when it cannot be made.
Descriptor CreateTemporary(const std::string& name, mode_t mode) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    Descriptor fd(::open(name.c_str(), flags, mode));
    if (!fd.valid() && errno == EEXIST && ::unlink(name.c_str()) == 0) {
        fd.reset(::open(name.c_str(), flags, mode));
    }
    return fd;
}

// After a rename the folder's entry is made durable too; a failure there loses nothing the
// rename did not already risk.
void SyncFolderOf(const std::string& file) {
    const std::string folder = FolderOf(file);
    const Descriptor fd(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}

// Opens the name for writing without waiting on it (a pipe with no reader gives ENXIO at
// once, a device never becomes the controlling terminal); the writes afterwards wait as
// usual.
Descriptor OpenWithoutWaiting(const std::string& name, int flags) {
    Descriptor fd(::open(name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) return fd;
    const int now = ::fcntl(fd.get(), F_GETFL);
    if (now < 0 || ::fcntl(fd.get(), F_SETFL, now & ~O_NONBLOCK) != 0) {
        const int code = errno;
        fd.reset();
        errno = code;
    }
    return fd;
}

// Copies every byte from one descriptor (from its start) to the other (at its position):
// 0, or the result code.
int CopyAll(int from, int to) {
    char buffer[1 << 16];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return errno;
            if (w == 0) return EIO;
            done += w;
        }
        at += n;
    }
}

// The system's temporary folder: TMPDIR when set, else /tmp.
std::string SystemTemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

using Undo = OutputFile::Undo;
using Failure = OutputFile::Failure;

std::optional<Failure> CannotOpen(int code) {
    return Failure{true, code};
}
std::optional<Failure> Refused(int code) {
    return Failure{false, code};
}

// What the open of an OutputFile found: the descriptor written to, and what the file's close
// or failure must do.
struct Opening {
    Descriptor fd;
    Undo undo;
};

// Before a regular file is written in place, its old content goes to a copy in the system's
// temporary folder, kept open for a failure to write it back.
std::optional<Failure> BackUp(const std::string& name, Opening& opening) {
    const Descriptor old(::open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (!old.valid()) return Refused(errno);
    std::string pattern = SystemTemporaryFolder() + "/korva-old-XXXXXX";
    Descriptor copy(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!copy.valid()) return Refused(errno);
    // Read back through a descriptor of its own, which sees what was written.
    Descriptor readBack(::open(pattern.c_str(), O_RDONLY | O_CLOEXEC));
    int code = readBack.valid() ? CopyAll(old.get(), copy.get()) : errno;
    if (code == 0 && copy.close() != 0) code = EIO;
    if (code != 0) {
        ::unlink(pattern.c_str());
        return Refused(code);
    }
    opening.undo.backupFd = std::move(readBack);
    opening.undo.backup = pattern;
    opening.undo.restoreFd.reset(::fcntl(opening.fd.get(), F_DUPFD_CLOEXEC, 0));
    if (!opening.undo.restoreFd.valid()) {
        code = errno;
        opening.undo.backupFd.reset();
        ::unlink(pattern.c_str());
        return Refused(code);
    }
    return std::nullopt;
}

std::optional<Failure> OpenToAppend(const std::string& name, Opening& opening) {
    Descriptor fd = OpenWithoutWaiting(name, O_WRONLY | O_APPEND);
    if (fd.get() < 0) return errno == ENXIO ? Refused(errno) : CannotOpen(errno);
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return CannotOpen(errno);
    if (S_ISDIR(st.st_mode)) return CannotOpen(EISDIR);
    if (S_ISREG(st.st_mode)) {
        // Another run appending to the same file finishes first; the length to cut back to is
        // the one found once the lock is held.
        while (::flock(fd.get(), LOCK_EX) != 0) {
            if (errno != EINTR) return Refused(errno);
        }
        if (fstat(fd.get(), &st) != 0) return Refused(errno);
        opening.undo.restoreLength = st.st_size;
        opening.undo.restoreFd.reset(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
        if (opening.undo.restoreFd.get() < 0) return Refused(errno);
    }
    opening.fd = std::move(fd);
    return std::nullopt;
}

std::optional<Failure> OpenAnew(const std::string& name, WriteMode mode, Opening& opening) {
    opening.undo.target = FollowLinks(name);
    struct stat st {};
    bool exists = false;
    if (::stat(name.c_str(), &st) == 0) {
        exists = true;
        if (S_ISDIR(st.st_mode)) return CannotOpen(EISDIR);
    } else if (errno != ENOENT) {
        return CannotOpen(errno);
    }
    Descriptor old;
    if (exists && (mode == WriteMode::kReplace || !S_ISREG(st.st_mode))) {
        // An existing report must be open for writing before anything is made beside it; a
        // device, a pipe or a socket is only ever written in place.
        old = OpenWithoutWaiting(name, O_WRONLY);
        if (!old.valid()) {
            if (errno == ENOENT) {
                exists = false;  // gone since
            } else if (errno == ENXIO || mode == WriteMode::kReplaceWhole) {
                return Refused(errno);  // a pipe without a reader, a socket
            } else {
                return CannotOpen(errno);
            }
        } else if (fstat(old.get(), &st) != 0) {
            return CannotOpen(errno);
        }
    }
    if (exists && !S_ISREG(st.st_mode)) {
        opening.fd = std::move(old);
        return std::nullopt;
    }

    const bool inPlace = mode == WriteMode::kReplace && exists && st.st_nlink > 1;
    if (!inPlace) {
        std::string temporary = TemporaryNameBeside(opening.undo.target);
        Descriptor fd = CreateTemporary(temporary, exists ? 0600 : 0666);
        int code = errno;
        if (!fd.valid() && code == ENAMETOOLONG) {
            temporary = ShortTemporaryNameBeside(opening.undo.target);
            fd = CreateTemporary(temporary, exists ? 0600 : 0666);
            code = errno;
        }
        if (fd.get() >= 0 && exists && ::fchmod(fd.get(), st.st_mode & 0777) != 0) {
            code = errno;
            fd.reset();
            ::unlink(temporary.c_str());
        }
        if (fd.get() >= 0) {
            opening.fd = std::move(fd);
            opening.undo.temporary = temporary;
            return std::nullopt;
        }
        if (!exists) return CannotOpen(code);
        // A folder that takes no new file, while the old one is writable.
        if (mode != WriteMode::kReplace || (code != EACCES && code != EPERM)) return Refused(code);
    }
    opening.fd = std::move(old);
    if (const std::optional<Failure> failed = BackUp(name, opening)) return failed;
    if (::ftruncate(opening.fd.get(), 0) != 0) {
        const int code = errno;
        opening.undo.backupFd.reset();
        ::unlink(opening.undo.backup.c_str());
        return Refused(code);
    }
    return std::nullopt;
}

}  // namespace

Result<OutputFile, Failure> OutputFile::Open(const std::string& name, WriteMode mode,
                                             const SinkWrapper& wrap) {
    if (name.empty() || name.find('\0') != std::string::npos) return Fail(Failure{true, ENOENT});
    // From the temporary file's (or the copy's) making to its keeping for the interrupt
    // handler. An append makes nothing before its lock, which may be waited for: interrupts
    // stay free there.
    std::optional<InterruptsHeld> held;
    if (mode != WriteMode::kAppend) held.emplace();
    Opening opening;
    const std::optional<Failure> failed =
        mode == WriteMode::kAppend ? OpenToAppend(name, opening) : OpenAnew(name, mode, opening);
    if (failed) return Fail(*failed);
    std::unique_ptr<FileSink> sink = std::make_unique<DescriptorSink>(std::move(opening.fd));
    if (wrap) sink = wrap(std::move(sink));
    return OutputFile(std::move(sink), std::move(opening.undo));
}

Result<OutputFile, Failure> OutputFile::StandardOutput(const SinkWrapper& wrap) {
    Descriptor fd(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
    if (!fd.valid()) return Fail(Failure{true, errno});
    std::unique_ptr<FileSink> sink = std::make_unique<DescriptorSink>(std::move(fd));
    if (wrap) sink = wrap(std::move(sink));
    Undo nothingToUndo;
    return OutputFile(std::move(sink), std::move(nothingToUndo));
}

OutputFile::OutputFile(std::unique_ptr<FileSink> sink, Undo undo)
    : sink_(std::move(sink)), undo_(std::move(undo)) {
    buffer_.reserve(kBufferSize);
    keepPending();
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : sink_(std::move(other.sink_)),
      buffer_(std::move(other.buffer_)),
      undo_(std::move(other.undo_)),
      keptCopy_(std::move(other.keptCopy_)),
      errorCode_(other.errorCode_),
      closed_(std::exchange(other.closed_, true)) {
    other.undo_.temporary.clear();
    other.undo_.backup.clear();
    // The handler's copy holds names and descriptors, not the object: it stays valid.
    pending_ = std::exchange(other.pending_, -1);
}

OutputFile::~OutputFile() {
    if (!closed_ && errorCode_ == 0) fail(ECANCELED);
    forgetPending();
}

PendingWrite OutputFile::pendingWrite() const {
    PendingWrite write;
    write.temporary = undo_.temporary.empty() ? nullptr : undo_.temporary.c_str();
    write.restoreFd = undo_.restoreFd.get();
    write.restoreLength = static_cast<off_t>(undo_.restoreLength);
    write.backupFd = undo_.backupFd.get();
    write.backup = undo_.backup.empty() ? nullptr : undo_.backup.c_str();
    return write;
}

void OutputFile::keepPending() {
    const PendingWrite write = pendingWrite();
    if (write.temporary != nullptr || write.restoreFd >= 0) pending_ = KeepPendingWrite(write);
}

void OutputFile::forgetPending() {
    ForgetPendingWrite(std::exchange(pending_, -1));
}

bool OutputFile::write(std::string_view text) {
    if (errorCode_ != 0 || closed_) return false;
    if (buffer_.size() + text.size() > kBufferSize) {
        if (!flush()) return false;
        if (text.size() >= kBufferSize) {
            const int code = sink_->write(text);
            return code == 0 || fail(code);
        }
    }
    buffer_.append(text);
    return true;
}

bool OutputFile::flush() {
    if (buffer_.empty()) return true;
    const int code = sink_->write(buffer_);
    buffer_.clear();
    return code == 0 || fail(code);
}

bool OutputFile::close() {
    if (errorCode_ != 0) return false;
    if (closed_) return true;
    if (!flush()) return false;
    // Only a complete file, on the disk, may take the old one's place.
    if (!undo_.temporary.empty()) {
        if (const int code = sink_->sync(); code != 0) return fail(code);
    }
    // The sink's descriptor stays open until the undo is no longer needed: a file written in
    // place or appended to is still reached through restoreFd, and the lock of an append holds.
    const int code = std::exchange(sink_, nullptr)->close();
    if (code != 0) return fail(code);
    if (!undo_.temporary.empty()) {
        if (::rename(undo_.temporary.c_str(), undo_.target.c_str()) != 0) return fail(errno);
        forgetPending();
        undo_.temporary.clear();
        SyncFolderOf(undo_.target);
    }
    forgetPending();
    if (!undo_.backup.empty()) ::unlink(std::exchange(undo_.backup, {}).c_str());
    undo_.backupFd.reset();
    undo_.restoreFd.reset();
    closed_ = true;
    return true;
}

// Nothing of a failed file stays: the temporary file goes, an appended file is cut back to its
// old length and a file written in place gets its old content back (before its own descriptor
// is closed, so nothing of it is flushed afterwards).
bool OutputFile::fail(int code) {
    errorCode_ = code;
    buffer_.clear();
    const PendingWrite write = pendingWrite();
    // Should the cut fail too, nothing more can be done: the write's failure is reported, and
    // the copy of an in-place file's old content stays, named in the message.
    if (!UndoPendingWrite(write) && !undo_.backup.empty()) keptCopy_ = undo_.backup;
    forgetPending();
    undo_.temporary.clear();
    undo_.backup.clear();
    undo_.backupFd.reset();
    undo_.restoreFd.reset();
    if (sink_) std::exchange(sink_, nullptr)->close();
    return false;
}

bool DeleteFile(const std::string& name) {
    return ::unlink(name.c_str()) == 0;
}

}  // namespace korva
