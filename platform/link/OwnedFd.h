#pragma once
// A file descriptor owned by one object and closed when the object goes, so that no path out of
// a function that opened sockets can leave one open.

#include <utility>

#include "PosixCalls.h"

namespace quernet {

class OwnedFd {
  public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : fd_(fd) {}
    OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    ~OwnedFd() { Reset(); }

    /// The descriptor; -1 when none is owned.
    int Fd() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }

  private:
    void Reset() {
        if (fd_ >= 0) {
            posix::Close(std::exchange(fd_, -1));
        }
    }

    int fd_ = -1;
};

}  // namespace quernet
