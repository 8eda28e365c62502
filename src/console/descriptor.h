#pragma once
// A file descriptor with one owner: closed when the owner goes, unless it was handed on.

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace korva {

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Hands the descriptor on; this owner holds none afterwards.
    int release() { return std::exchange(fd_, -1); }
    // Closes the descriptor held, if any, and takes fd.
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes the descriptor now: 0, or the operating system's result code.
    int close() {
        if (fd_ < 0) return 0;
        return ::close(release()) == 0 ? 0 : errno;
    }

  private:
    int fd_;
};

}  // namespace korva
