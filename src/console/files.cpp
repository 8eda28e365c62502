#include "console/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "console/descriptor.h"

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

// What the open of an OutputFile found: the descriptor written to, and what the file's close
// or failure must do.
struct Opening {
    Descriptor fd;
    std::string temporary;
    std::string target;
    Descriptor restoreFd;
    long long restoreLength = 0;
};

using Failure = OutputFile::Failure;

std::optional<Failure> CannotOpen(int code) {
    return Failure{true, code};
}
std::optional<Failure> Refused(int code) {
    return Failure{false, code};
}

std::optional<Failure> OpenToAppend(const std::string& name, Opening& opening) {
    Descriptor fd(::open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (fd.get() < 0) return CannotOpen(errno);
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return CannotOpen(errno);
    if (S_ISDIR(st.st_mode)) return CannotOpen(EISDIR);
    if (S_ISREG(st.st_mode)) {
        opening.restoreLength = st.st_size;
        opening.restoreFd.reset(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
        if (opening.restoreFd.get() < 0) return Refused(errno);
    }
    opening.fd = std::move(fd);
    return std::nullopt;
}

std::optional<Failure> OpenAnew(const std::string& name, WriteMode mode, Opening& opening) {
    opening.target = FollowLinks(name);
    struct stat st {};
    bool exists = false;
    Descriptor old;
    if (mode == WriteMode::kReplace) {
        // An existing file must be open for writing before anything is made beside it.
        old.reset(::open(name.c_str(), O_WRONLY | O_CLOEXEC));
        if (old.get() >= 0) {
            exists = true;
            if (fstat(old.get(), &st) != 0) return CannotOpen(errno);
        } else if (errno != ENOENT) {
            return CannotOpen(errno);
        }
    } else if (::stat(opening.target.c_str(), &st) == 0) {
        exists = true;
        if (S_ISDIR(st.st_mode)) return CannotOpen(EISDIR);
    } else if (errno != ENOENT) {
        return CannotOpen(errno);
    }

    const bool inPlace =
        mode == WriteMode::kReplace && exists && (!S_ISREG(st.st_mode) || st.st_nlink > 1);
    if (!inPlace) {
        const std::string temporary = TemporaryNameBeside(opening.target);
        Descriptor fd = CreateTemporary(temporary, exists ? 0600 : 0666);
        int code = errno;
        if (fd.get() >= 0 && exists && ::fchmod(fd.get(), st.st_mode & 0777) != 0) {
            code = errno;
            fd.reset();
            ::unlink(temporary.c_str());
        }
        if (fd.get() >= 0) {
            opening.fd = std::move(fd);
            opening.temporary = temporary;
            return std::nullopt;
        }
        if (!exists) return CannotOpen(code);
        // A folder that takes no new file, while the old one is writable.
        if (mode != WriteMode::kReplace || (code != EACCES && code != EPERM)) return Refused(code);
    }
    if (S_ISREG(st.st_mode) && ::ftruncate(old.get(), 0) != 0) return Refused(errno);
    opening.fd = std::move(old);
    return std::nullopt;
}

}  // namespace

Result<OutputFile, Failure> OutputFile::Open(const std::string& name, WriteMode mode,
                                             const SinkWrapper& wrap) {
    if (name.empty() || name.find('\0') != std::string::npos) return Fail(Failure{true, ENOENT});
    Opening opening;
    const std::optional<Failure> failed =
        mode == WriteMode::kAppend ? OpenToAppend(name, opening) : OpenAnew(name, mode, opening);
    if (failed) return Fail(*failed);
    std::unique_ptr<FileSink> sink = std::make_unique<DescriptorSink>(std::move(opening.fd));
    if (wrap) sink = wrap(std::move(sink));
    return OutputFile(std::move(sink), std::move(opening.temporary), std::move(opening.target),
                      std::move(opening.restoreFd), opening.restoreLength);
}

Result<OutputFile, Failure> OutputFile::StandardOutput(const SinkWrapper& wrap) {
    Descriptor fd(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
    if (!fd.valid()) return Fail(Failure{true, errno});
    std::unique_ptr<FileSink> sink = std::make_unique<DescriptorSink>(std::move(fd));
    if (wrap) sink = wrap(std::move(sink));
    return OutputFile(std::move(sink), {}, {}, Descriptor(), 0);
}

OutputFile::OutputFile(std::unique_ptr<FileSink> sink, std::string temporary, std::string target,
                       Descriptor restoreFd, long long restoreLength)
    : sink_(std::move(sink)),
      temporary_(std::move(temporary)),
      target_(std::move(target)),
      restoreFd_(std::move(restoreFd)),
      restoreLength_(restoreLength) {
    buffer_.reserve(kBufferSize);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : sink_(std::move(other.sink_)),
      buffer_(std::move(other.buffer_)),
      temporary_(std::exchange(other.temporary_, {})),
      target_(std::move(other.target_)),
      restoreFd_(std::move(other.restoreFd_)),
      restoreLength_(other.restoreLength_),
      errorCode_(other.errorCode_),
      closed_(std::exchange(other.closed_, true)) {}

OutputFile::~OutputFile() {
    if (!closed_ && errorCode_ == 0) fail(ECANCELED);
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
    if (!temporary_.empty()) {
        if (const int code = sink_->sync(); code != 0) return fail(code);
    }
    const int code = std::exchange(sink_, nullptr)->close();
    if (code != 0) return fail(code);
    if (!temporary_.empty()) {
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(errno);
        temporary_.clear();
        SyncFolderOf(target_);
    }
    restoreFd_.reset();
    closed_ = true;
    return true;
}

// Nothing of a failed file stays: the temporary file goes, an appended file is cut back to its
// old length (before its own descriptor is closed, so nothing of it is flushed afterwards).
bool OutputFile::fail(int code) {
    errorCode_ = code;
    buffer_.clear();
    if (!temporary_.empty()) ::unlink(std::exchange(temporary_, {}).c_str());
    if (restoreFd_.valid()) {
        // Should the cut fail too, nothing more can be done: the write's failure is reported.
        [[maybe_unused]] const int cut =
            ::ftruncate(restoreFd_.get(), static_cast<off_t>(restoreLength_));
        restoreFd_.reset();
    }
    if (sink_) std::exchange(sink_, nullptr)->close();
    return false;
}

bool ReplaceWholeFile(const std::string& name, std::string_view bytes) {
    Result<OutputFile, Failure> file = OutputFile::Open(name, WriteMode::kReplaceWhole);
    return file && file.value().write(bytes) && file.value().close();
}

bool DeleteFile(const std::string& name) {
    return ::unlink(name.c_str()) == 0;
}

}  // namespace korva
