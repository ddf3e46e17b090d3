#pragma once
// The POSIX socket calls the program and its tools make, each wrapped once: an interrupted call
// is made again, and a failure comes back as its error number.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "ErrorOr.h"
#include "Sockets.h"

namespace quernet::posix {

/// A new IPv4 UDP socket, closed on exec.
ErrorOr<int> Socket();

/// setsockopt with an int value.
ErrorOr<> SetIntOption(int fd, int level, int option, int value);
/// getsockopt of an int value.
ErrorOr<int> IntOption(int fd, int level, int option);

/// Receive and send calls on `fd` no longer wait.
ErrorOr<> SetNonBlocking(int fd);

ErrorOr<> Bind(int fd, Ipv4Address address, std::uint16_t port);

/// The address and port `fd` is bound to.
struct Endpoint {
    Ipv4Address address;
    std::uint16_t port;
};
ErrorOr<Endpoint> BoundTo(int fd);

/// Bytes sent.
ErrorOr<std::size_t> SendTo(int fd, std::string_view data, Endpoint to);

struct Received {
    /// The datagram's real length, which exceeds the buffer for an oversize one.
    std::size_t length;
    /// What of it was stored: no more than the buffer holds.
    std::size_t stored;
    Endpoint from;
};
/// One datagram; `flags` as recvfrom takes them (MSG_DONTWAIT, ...).
ErrorOr<Received> RecvFrom(int fd, std::span<char> buffer, int flags = 0);

// TCP, for the web pages of simulated units.

/// A new IPv4 TCP socket, non-blocking and closed on exec.
ErrorOr<int> TcpSocket();

ErrorOr<> Listen(int fd, int backlog);

struct Accepted {
    int fd;
    Endpoint from;
};
/// A connection that waits on the listening `fd`, non-blocking and closed on exec.
ErrorOr<Accepted> Accept(int fd);

/// Bytes read from a connection; 0 at its end.
ErrorOr<std::size_t> Receive(int fd, std::span<char> buffer);

/// Bytes sent on a connection. A peer that has gone gives EPIPE, never SIGPIPE.
ErrorOr<std::size_t> Send(int fd, std::string_view data);

/// Nothing more will be sent on the connection.
ErrorOr<> ShutdownWrite(int fd);

/// Closes `fd`. The descriptor is released whatever close reports, and a UDP socket holds no
/// unsent data that an error could stand for, so there is nothing to report.
void Close(int fd);

}  // namespace quernet::posix
