#include "console/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

namespace korva {

bool ReadWholeFile(const std::string& name, std::string& bytes, int& errorCode) {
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
    if (S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
    constexpr std::size_t kPiece = 1 << 16;
    char buffer[kPiece];
    std::size_t got = 0;
    for (;;) {
        const std::size_t room = std::min(bytes.capacity() - got, kPiece);
        ssize_t n;
        if (room > 0) {
            bytes.resize(got + room);
            n = ::read(fd, bytes.data() + got, room);
        } else {
            n = ::read(fd, buffer, kPiece);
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

namespace {

// The bytes written through the buffer of an OutputFile reach the file here, in one system
// call a buffer (more only when the system takes part of it).
class DescriptorSink final : public FileSink {
  public:
    explicit DescriptorSink(int fd) : fd_(fd) {}
    ~DescriptorSink() override {
        if (fd_ >= 0) ::close(fd_);
    }
    DescriptorSink(const DescriptorSink&) = delete;
    DescriptorSink& operator=(const DescriptorSink&) = delete;

    int write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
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
        return ::fsync(fd_) == 0 || errno == EINVAL ? 0 : errno;
    }
    int close() override {
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0 ? 0 : errno;
    }

  private:
    int fd_;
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
// -1 with errno when it cannot be made.
int CreateTemporary(const std::string& name, mode_t mode) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    int fd = ::open(name.c_str(), flags, mode);
    if (fd < 0 && errno == EEXIST && ::unlink(name.c_str()) == 0) {
        fd = ::open(name.c_str(), flags, mode);
    }
    return fd;
}

// After a rename the folder's entry is made durable too; a failure there loses nothing the
// rename did not already risk.
void SyncFolderOf(const std::string& file) {
    const std::string folder = FolderOf(file);
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

std::optional<OutputFile> OutputFile::Open(const std::string& name, WriteMode mode,
                                           Failure& failure, const SinkWrapper& wrap) {
    failure = {};
    const auto cannotOpen = [&failure](int code) {
        failure = {true, code};
        return std::nullopt;
    };
    const auto refused = [&failure](int code) {
        failure = {false, code};
        return std::nullopt;
    };
    if (name.empty() || name.find('\0') != std::string::npos) return cannotOpen(ENOENT);

    int fd = -1;
    std::string temporary;
    std::string target;
    int restoreFd = -1;
    long long restoreLength = 0;
    struct stat st {};
    if (mode == WriteMode::kAppend) {
        fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0) return cannotOpen(errno);
        if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            const int code = S_ISDIR(st.st_mode) ? EISDIR : errno;
            ::close(fd);
            return cannotOpen(code);
        }
        if (S_ISREG(st.st_mode)) {
            restoreLength = st.st_size;
            restoreFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            if (restoreFd < 0) {
                const int code = errno;
                ::close(fd);
                return refused(code);
            }
        }
    } else {
        target = FollowLinks(name);
        bool exists = false;
        int oldFd = -1;
        if (mode == WriteMode::kReplace) {
            // An existing file must be open for writing before anything is made beside it.
            oldFd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
            if (oldFd >= 0) {
                exists = true;
                if (fstat(oldFd, &st) != 0) {
                    const int code = errno;
                    ::close(oldFd);
                    return cannotOpen(code);
                }
            } else if (errno != ENOENT) {
                return cannotOpen(errno);
            }
        } else if (::stat(target.c_str(), &st) == 0) {
            exists = true;
            if (S_ISDIR(st.st_mode)) return cannotOpen(EISDIR);
        } else if (errno != ENOENT) {
            return cannotOpen(errno);
        }

        bool inPlace =
            mode == WriteMode::kReplace && exists && (!S_ISREG(st.st_mode) || st.st_nlink > 1);
        if (!inPlace) {
            temporary = TemporaryNameBeside(target);
            fd = CreateTemporary(temporary, exists ? 0600 : 0666);
            int code = errno;
            if (fd >= 0 && exists && ::fchmod(fd, st.st_mode & 0777) != 0) {
                code = errno;
                ::close(fd);
                ::unlink(temporary.c_str());
                fd = -1;
            }
            if (fd < 0) {
                temporary.clear();
                if (!exists) return cannotOpen(code);
                if (mode == WriteMode::kReplace && (code == EACCES || code == EPERM)) {
                    inPlace = true;  // the folder takes no new file, the old one is writable
                } else {
                    if (oldFd >= 0) ::close(oldFd);
                    return refused(code);
                }
            }
        }
        if (inPlace) {
            if (S_ISREG(st.st_mode) && ::ftruncate(oldFd, 0) != 0) {
                const int code = errno;
                ::close(oldFd);
                return refused(code);
            }
            fd = std::exchange(oldFd, -1);
        }
        if (oldFd >= 0) ::close(oldFd);
    }
    std::unique_ptr<FileSink> sink = std::make_unique<DescriptorSink>(fd);
    if (wrap) sink = wrap(std::move(sink));
    return OutputFile(std::move(sink), std::move(temporary), std::move(target), restoreFd,
                      restoreLength);
}

OutputFile::OutputFile(std::unique_ptr<FileSink> sink, std::string temporary, std::string target,
                       int restoreFd, long long restoreLength)
    : sink_(std::move(sink)),
      temporary_(std::move(temporary)),
      target_(std::move(target)),
      restoreFd_(restoreFd),
      restoreLength_(restoreLength) {
    buffer_.reserve(kBufferSize);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : sink_(std::move(other.sink_)),
      buffer_(std::move(other.buffer_)),
      temporary_(std::exchange(other.temporary_, {})),
      target_(std::move(other.target_)),
      restoreFd_(std::exchange(other.restoreFd_, -1)),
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
    if (restoreFd_ >= 0) ::close(std::exchange(restoreFd_, -1));
    closed_ = true;
    return true;
}

// Nothing of a failed file stays: the temporary file goes, an appended file is cut back to its
// old length (before its own descriptor is closed, so nothing of it is flushed afterwards).
bool OutputFile::fail(int code) {
    errorCode_ = code;
    buffer_.clear();
    if (!temporary_.empty()) ::unlink(std::exchange(temporary_, {}).c_str());
    if (restoreFd_ >= 0) {
        // Should the cut fail too, nothing more can be done: the write's failure is reported.
        [[maybe_unused]] const int cut =
            ::ftruncate(restoreFd_, static_cast<off_t>(restoreLength_));
        ::close(std::exchange(restoreFd_, -1));
    }
    if (sink_) std::exchange(sink_, nullptr)->close();
    return false;
}

bool ReplaceWholeFile(const std::string& name, std::string_view bytes) {
    OutputFile::Failure failure;
    std::optional<OutputFile> file = OutputFile::Open(name, WriteMode::kReplaceWhole, failure);
    return file && file->write(bytes) && file->close();
}

bool DeleteFile(const std::string& name) { return ::unlink(name.c_str()) == 0; }

}  // namespace korva
