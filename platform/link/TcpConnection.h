#pragma once
// A TCP connection owned by one object and closed when it goes, with every step bounded by a
// deadline: reachability checks and page reads must not hang on a host that does not answer.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ErrorOr.h"
#include "OwnedFd.h"
#include "Sockets.h"

namespace quernet {

class TcpConnection {
  public:
    using Clock = std::chrono::steady_clock;

    /// A connection to `address`:`port` made by `deadline`; else ETIMEDOUT when the deadline
    /// passed, or the error the attempt ended with (ECONNREFUSED, EHOSTUNREACH, ...).
    static ErrorOr<TcpConnection> Open(Ipv4Address address, std::uint16_t port,
                                       Clock::time_point deadline);

    /// Sends all of `data` by `deadline` (ETIMEDOUT after it).
    ErrorOr<> SendAll(std::string_view data, Clock::time_point deadline);
    /// What the peer sends until it ends the connection or `limit` bytes have come, by
    /// `deadline` (ETIMEDOUT after it).
    ErrorOr<std::string> ReceiveAll(std::size_t limit, Clock::time_point deadline);

  private:
    explicit TcpConnection(OwnedFd socket) : socket_(std::move(socket)) {}
    /// Waits until the socket is ready for `events`; ETIMEDOUT after `deadline`.
    ErrorOr<> WaitFor(short events, Clock::time_point deadline) const;

    OwnedFd socket_;
};

}  // namespace quernet
