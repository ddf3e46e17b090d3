#pragma once
// A UDP socket owned by one object, for the tools and tests that send and receive themselves (a
// simulated unit, a probe): made, set up and bound in one step, closed when it goes.

#include <cstdint>

#include "ErrorOr.h"
#include "Sockets.h"

namespace quernet {

class UdpSocket {
  public:
    struct Options {
        Ipv4Address address = 0;  // 0: every local address
        std::uint16_t port = 0;   // 0: one the system chooses
        bool reuseAddress = false;
        bool broadcast = false;
    };

    /// A socket bound as `options` say, or the error number of the first step that failed;
    /// nothing stays open then.
    static ErrorOr<UdpSocket> Open(const Options& options);

    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&&) = delete;
    ~UdpSocket();

    int Fd() const { return fd_; }

  private:
    explicit UdpSocket(int fd) : fd_(fd) {}

    int fd_;
};

}  // namespace quernet
