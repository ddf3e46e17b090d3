#pragma once
// The POSIX socket calls the program and its tools make, each wrapped once: an interrupted call
// is made again, and a failure comes back as its error number.

#include <poll.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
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

/// The most datagrams one RecvBatch takes.
inline constexpr std::size_t MAX_BATCH = 64;
/// Up to `got.size()` (at most MAX_BATCH) waiting datagrams in one call, the i-th into the i-th
/// `slotBytes` of `storage`: how many came. Waits for the first as RecvFrom does, and for no
/// other.
ErrorOr<std::size_t> RecvBatch(int fd, std::span<char> storage, std::size_t slotBytes,
                               std::span<Received> got);

/// Closes `fd`. The descriptor is released whatever close reports, and none of our sockets holds
/// unsent data that an error could stand for (a UDP, packet or netlink socket keeps none; a TCP
/// connection is closed once what it sent was answered or given up on), so there is nothing to
/// report.
void Close(int fd);

/// Waits until one of `fds` is ready or `deadline` has passed: how many are ready, 0 at the
/// deadline. An interrupted wait goes on for the time that is left.
ErrorOr<int> Poll(std::span<pollfd> fds, std::chrono::steady_clock::time_point deadline);

// Interfaces by name and index.

/// The index of interface `name`; ENODEV when there is none.
ErrorOr<int> InterfaceIndex(const std::string& name);
/// The name of interface `index`; ENXIO when there is none.
ErrorOr<std::string> InterfaceName(int index);

// Netlink: questions to the kernel.

/// A new netlink socket of `protocol` (NETLINK_ROUTE), closed on exec.
ErrorOr<int> NetlinkSocket(int protocol);
/// Sends one request to the kernel.
ErrorOr<std::size_t> SendToKernel(int fd, std::span<const std::uint8_t> request);
struct KernelReply {
    /// The real length, which exceeds the buffer for a reply that did not fit.
    std::size_t length;
    std::size_t stored;
    /// Whether the kernel sent it rather than another process.
    bool fromKernel;
};
/// One reply; `flags` as recvfrom takes them.
ErrorOr<KernelReply> RecvFromKernel(int fd, std::span<std::uint8_t> buffer, int flags = 0);

// Packet sockets: frames of one protocol on one interface, without the link header.

/// A new non-blocking packet socket for `protocol` (ETH_P_ARP), closed on exec; EPERM without
/// the right to send raw frames (CAP_NET_RAW).
ErrorOr<int> PacketSocket(std::uint16_t protocol);
/// Only `protocol`'s frames of interface `interfaceIndex` reach `fd`.
ErrorOr<> BindToInterface(int fd, int interfaceIndex, std::uint16_t protocol);

struct LinkEndpoint {
    int interfaceIndex;
    std::uint16_t hardwareType;  // ARPHRD_ETHER, ...
    /// PACKET_HOST, PACKET_BROADCAST, ... PACKET_OUTGOING for a frame this computer sent.
    std::uint8_t packetType;
    std::array<std::uint8_t, 8> address;  // the hardware address, `addressLength` bytes of it
    std::size_t addressLength;
};
/// What `fd` is bound to, with its interface's own hardware address.
ErrorOr<LinkEndpoint> LinkBoundTo(int fd);
/// Frames of `protocol` to hardware address `to` on interface `interfaceIndex` in one call, the
/// i-th the i-th `frameBytes` of `frames` (MAX_BATCH at most): how many went, from the first. An
/// error only when none went: the first's.
ErrorOr<std::size_t> SendBatchToLink(int fd, std::span<const std::uint8_t> frames,
                                     std::size_t frameBytes, int interfaceIndex,
                                     std::uint16_t protocol, std::span<const std::uint8_t> to);
struct LinkReceived {
    std::size_t length;  // the real length
    std::size_t stored;
    LinkEndpoint from;
};
/// One frame's payload; `flags` as recvfrom takes them.
ErrorOr<LinkReceived> RecvFromLink(int fd, std::span<std::uint8_t> buffer, int flags = 0);

// TCP.

/// A new non-blocking IPv4 TCP socket, closed on exec.
ErrorOr<int> TcpSocket();
/// Starts a connection on a non-blocking socket: EINPROGRESS while it is under way, and then its
/// outcome is IntOption(fd, SOL_SOCKET, SO_ERROR) once `fd` is writable.
ErrorOr<> Connect(int fd, Endpoint to);
/// Bytes sent on a connected socket.
ErrorOr<std::size_t> Send(int fd, std::string_view data);
/// Bytes received on a connected socket, 0 at the end of what its peer sends.
ErrorOr<std::size_t> Recv(int fd, std::span<char> buffer);
/// Nothing more will be sent on the connection.
ErrorOr<> ShutdownWrite(int fd);
/// `fd` takes connections, `backlog` of them waiting at most.
ErrorOr<> Listen(int fd, int backlog);
struct Accepted {
    int fd;
    Endpoint from;
};
/// A connection that waits on the listening `fd`, non-blocking and closed on exec.
ErrorOr<Accepted> Accept(int fd);

}  // namespace quernet::posix
