#pragma once
// The socket operations the program relies on. PosixSockets serves the program; FakeSockets
// scripts them for tests.

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quernet {

using SocketHandle = int;
inline constexpr SocketHandle INVALID_SOCKET = -1;
inline constexpr long SOCKET_ERROR = -1;

/// LastError() after a receive that found nothing waiting.
inline constexpr int SOCKET_WOULD_BLOCK = EWOULDBLOCK;

/// An interface query that finds more IPv4 addresses than this fails. The bound guards what the
/// endpoints of one operation hold: a descriptor each, and 256 of them leave three quarters of
/// the usual soft limit of 1024 open files to the window and its libraries; a receive buffer
/// each, which the kernel charges only for what waits in it; and a place in every pass and
/// pause, where 256 cost well under a millisecond (bench/run-endpoint-cost). A computer with
/// container and VM bridges and address aliases has a few dozen addresses.
inline constexpr std::size_t MAX_INTERFACES = 256;

/// An IPv4 address in host byte order (10.0.0.1 is 0x0A000001).
using Ipv4Address = std::uint32_t;
inline constexpr Ipv4Address LIMITED_BROADCAST = 0xFFFFFFFFu;

/// One entry of the interface list; what else a caller comes to need of an interface (its
/// flags, say) belongs here too.
struct LocalInterface {
    std::string name;  // the system's name for it: "eth0", "lo"
    Ipv4Address address;

    friend bool operator==(const LocalInterface&, const LocalInterface&) = default;
};

class Sockets {
  public:
    virtual ~Sockets() = default;

    /// Brings the socket layer up; false when the program cannot use it.
    virtual bool Startup() = 0;

    /// A new IPv4 UDP socket, or INVALID_SOCKET.
    virtual SocketHandle Socket() = 0;
    /// Receive calls on `s` no longer wait; false when that could not be set.
    virtual bool SetNonBlocking(SocketHandle s) = 0;
    /// Sends to LIMITED_BROADCAST are allowed on `s`; false when that could not be set.
    virtual bool AllowBroadcast(SocketHandle s) = 0;

    /// The local IPv4 interfaces, one entry per address, in the system's order; nullopt when the
    /// query fails, which it also does for more than MAX_INTERFACES.
    virtual std::optional<std::vector<LocalInterface>> InterfaceList(SocketHandle s) = 0;

    /// Binds to the address with a port the system chooses.
    virtual bool Bind(SocketHandle s, Ipv4Address address) = 0;

    /// Bytes sent, or SOCKET_ERROR.
    virtual long SendTo(SocketHandle s, std::string_view data, Ipv4Address to,
                        std::uint16_t port) = 0;

    /// Takes one waiting datagram, storing what fits into `buffer` and its sender's address into
    /// `from`. Returns the datagram's real length, which exceeds buffer.size() for an oversize
    /// one, or SOCKET_ERROR with LastError() == SOCKET_WOULD_BLOCK when nothing waits (`from` is
    /// then left alone).
    virtual long RecvFrom(SocketHandle s, std::span<char> buffer, Ipv4Address& from) = 0;

    /// Pauses for `timeout`, returning early when a datagram waits on one of `sockets`.
    /// Returns how much of the pause is left (zero once it has passed), to the microsecond: a
    /// caller that pauses again for what is left after each of thousands of arrivals still ends
    /// the pause on time.
    virtual std::chrono::microseconds WaitReadable(std::span<const SocketHandle> sockets,
                                                   std::chrono::microseconds timeout) = 0;

    /// The time on a clock that only ever goes on, the one WaitReadable pauses by; only the
    /// difference between two readings means something.
    virtual std::chrono::microseconds Now() const = 0;

    virtual void Close(SocketHandle s) = 0;

    /// The error number of the last failed call.
    virtual int LastError() const = 0;
};

}  // namespace quernet
