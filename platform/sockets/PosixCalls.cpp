/*
 * Wraps Linux socket calls for UDP, TCP, netlink and packet sockets as free functions that share
 * no state. Host-order addresses and ports are turned into the kernel's socket addresses on the
 * way in and back on the way out. Sends and receives run through Uninterrupted and then Bytes,
 * which reads errno before another call can change it. Poll has a retry loop of its own, because
 * its timeout must shrink with each round. Descriptors come back as plain ints that nothing here
 * closes by itself, so the caller passes each to Close.
 */
#include "PosixCalls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <linux/netlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace quernet::posix {
namespace {

sockaddr_in SocketAddress(Endpoint endpoint) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(endpoint.port);
    sa.sin_addr.s_addr = htonl(endpoint.address);
    return sa;
}

Endpoint EndpointOf(const sockaddr_in& sa) {
    return Endpoint{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
}

// Call it directly after the failed call: errno holds only until another library call overwrites
// it.
SystemError LastError() {
    return SystemError{errno};
}

/// Makes `call` again for as long as a signal interrupts it: none of our callers asked to be
/// interrupted, and each call here can be made again as it was.
template <class Call>
auto Uninterrupted(Call call) {
    // errno is looked at only when the result is negative, since a successful call may leave an
    // old EINTR in it.
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) {
            return result;
        }
    }
}

/// A socket call's byte count, or its error.
ErrorOr<std::size_t> Bytes(ssize_t result) {
    if (result < 0) {
        return LastError();
    }
    return static_cast<std::size_t>(result);
}

/// The new descriptor `fd` returned by socket(), or its error.
ErrorOr<int> Descriptor(int fd) {
    if (fd < 0) {
        return LastError();
    }
    return fd;
}

/// sendto() to socket address `to` (a sockaddr_in, sockaddr_ll, ...).
template <class Address>
ErrorOr<std::size_t> SendToAddress(int fd, std::span<const std::byte> data, const Address& to) {
    return Bytes(Uninterrupted([&] {
        return sendto(fd, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                      sizeof to);
    }));
}

/// bind() to socket address `address`, as bind() returns. (An ErrorOr<> returned from here
/// through the caller's return makes GCC 12 warn of an uninitialised error number.)
template <class Address>
int BindTo(int fd, const Address& address) {
    return bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

/// The socket address `fd` is bound to.
template <class Address>
ErrorOr<Address> SocketName(int fd) {
    // `Address` must match the family of the socket: the bytes are read as that type without a
    // look at the family or the returned length.
    Address address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return LastError();
    }
    return address;
}

/// Frames of `protocol` on interface `interfaceIndex`.
sockaddr_ll LinkAddress(int interfaceIndex, std::uint16_t protocol) {
    // The hardware address stays empty, which is enough for bind(); SendBatchToLink fills it in
    // for sending.
    sockaddr_ll sa{};
    sa.sll_family = AF_PACKET;
    sa.sll_protocol = htons(protocol);
    sa.sll_ifindex = interfaceIndex;
    return sa;
}

// What ReceiveFrom hands to the public receive functions, with the sender still in the kernel's
// form for each to convert.
template <class Address>
struct ReceivedFrom {
    std::size_t length;
    std::size_t stored;
    Address from;
};

/// recvfrom() with the sender's socket address. MSG_TRUNC makes the kernel report the real length
/// of what came, so an oversize datagram, frame or reply can be told from one that just fits.
template <class Address>
ErrorOr<ReceivedFrom<Address>> ReceiveFrom(int fd, std::span<std::byte> buffer, int flags) {
    Address from{};
    socklen_t fromLength = sizeof from;
    const auto length = Bytes(Uninterrupted([&] {
        // The kernel overwrites the length with the size of the address it stored, so each new try
        // must start from the full size again.
        fromLength = sizeof from;
        return recvfrom(fd, buffer.data(), buffer.size(), flags | MSG_TRUNC,
                        reinterpret_cast<sockaddr*>(&from), &fromLength);
    }));
    if (!length) {
        return SystemError{length.Error()};
    }
    // With MSG_TRUNC the length can exceed the buffer: 1500 bytes into a buffer of 1024 give
    // length 1500 and stored 1024, so nobody reads past the end by trusting `stored`.
    return ReceivedFrom<Address>{length.Value(), std::min(length.Value(), buffer.size()), from};
}

// The kernel's length field can name more bytes than the address array has room for, as with the
// 20-byte addresses of InfiniBand, so the copy is cut to 8 bytes.
LinkEndpoint LinkEndpointOf(const sockaddr_ll& sa) {
    LinkEndpoint endpoint{sa.sll_ifindex, sa.sll_hatype, sa.sll_pkttype, {}, 0};
    endpoint.addressLength = std::min<std::size_t>(sa.sll_halen, endpoint.address.size());
    std::copy_n(sa.sll_addr, endpoint.addressLength, endpoint.address.begin());
    return endpoint;
}

}  // namespace

// Every socket is closed on exec: a program that quernet-cli starts (nft, xdg-open) must not
// inherit one.

ErrorOr<int> Socket() {
    return Descriptor(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
}

ErrorOr<> SetIntOption(int fd, int level, int option, int value) {
    if (setsockopt(fd, level, option, &value, sizeof value) != 0) {
        return LastError();
    }
    return {};
}

// Reading SO_ERROR also clears it, so the outcome of a connection attempt has to be kept from the
// first read.
ErrorOr<int> IntOption(int fd, int level, int option) {
    int value = 0;
    socklen_t length = sizeof value;
    if (getsockopt(fd, level, option, &value, &length) != 0) {
        return LastError();
    }
    return value;
}

ErrorOr<> SetNonBlocking(int fd) {
    // F_SETFL replaces the whole set of status flags, so the present ones are read first and kept.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        return LastError();
    }
    return {};
}

// Port 0 lets the kernel pick a free port, which BoundTo then tells.
ErrorOr<> Bind(int fd, Ipv4Address address, std::uint16_t port) {
    if (BindTo(fd, SocketAddress({address, port})) != 0) {
        return LastError();
    }
    return {};
}

ErrorOr<Endpoint> BoundTo(int fd) {
    const auto sa = SocketName<sockaddr_in>(fd);
    if (!sa) {
        return SystemError{sa.Error()};
    }
    return EndpointOf(sa.Value());
}

ErrorOr<std::size_t> SendTo(int fd, std::string_view data, Endpoint to) {
    return SendToAddress(fd, std::as_bytes(std::span(data)), SocketAddress(to));
}

ErrorOr<Received> RecvFrom(int fd, std::span<char> buffer, int flags) {
    const auto got = ReceiveFrom<sockaddr_in>(fd, std::as_writable_bytes(buffer), flags);
    if (!got) {
        return SystemError{got.Error()};
    }
    return Received{got.Value().length, got.Value().stored, EndpointOf(got.Value().from)};
}

ErrorOr<std::size_t> RecvBatch(int fd, std::span<char> storage, std::size_t slotBytes,
                               std::span<Received> got) {
    // The smallest of three limits, so that neither `got`, the local arrays nor `storage` is
    // overrun: 4096 bytes of storage in slots of 1500 hold 2 datagrams. `slotBytes` is a divisor
    // and must not be 0.
    const std::size_t slots = std::min({got.size(), MAX_BATCH, storage.size() / slotBytes});
    std::array<mmsghdr, MAX_BATCH> headers{};
    std::array<iovec, MAX_BATCH> vectors{};
    std::array<sockaddr_in, MAX_BATCH> senders{};
    // The headers only point into `vectors`, `senders` and `storage`, so all of these must stay in
    // place until the call returns.
    for (std::size_t i = 0; i < slots; ++i) {
        vectors[i] = iovec{storage.data() + i * slotBytes, slotBytes};
        headers[i].msg_hdr.msg_name = &senders[i];
        headers[i].msg_hdr.msg_namelen = sizeof senders[i];
        headers[i].msg_hdr.msg_iov = &vectors[i];
        headers[i].msg_hdr.msg_iovlen = 1;
    }
    // MSG_TRUNC: each datagram's real length, as RecvFrom reports it.
    const int count = Uninterrupted([&] {
        return recvmmsg(fd, headers.data(), static_cast<unsigned>(slots),
                        MSG_WAITFORONE | MSG_TRUNC, nullptr);
    });
    if (count < 0) {
        return LastError();
    }
    // Only the first `count` elements of `got` are written; the rest keep what they held.
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        const std::size_t length = headers[i].msg_len;
        got[i] = Received{length, std::min(length, slotBytes), EndpointOf(senders[i])};
    }
    return static_cast<std::size_t>(count);
}

// Not made again on EINTR: Linux has already released the number, and a second close could hit a
// descriptor that another thread has just been given.
void Close(int fd) {
    close(fd);
}

ErrorOr<int> Poll(std::span<pollfd> fds, std::chrono::steady_clock::time_point deadline) {
    using std::chrono::nanoseconds;
    // Each round measures anew against the fixed deadline, so repeated signals cannot lengthen the
    // wait. A deadline already past becomes a timeout of 0, which still checks the descriptors
    // once; a negative one would be refused with EINVAL.
    for (;;) {
        // To the microsecond (poll's whole milliseconds would stretch a pacer's short waits).
        const auto left = std::max(nanoseconds{0}, deadline - std::chrono::steady_clock::now());
        // ppoll wants whole seconds and the remaining nanoseconds apart: 1.25 s left becomes 1 and
        // 250000000.
        const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
        const timespec timeout{static_cast<time_t>(seconds.count()),
                               static_cast<long>((left - seconds).count())};
        const int ready = ppoll(fds.data(), fds.size(), &timeout, nullptr);
        if (ready >= 0) {
            return ready;
        }
        if (errno != EINTR) {
            return LastError();
        }
    }
}

ErrorOr<int> InterfaceIndex(const std::string& name) {
    const unsigned index = if_nametoindex(name.c_str());
    // Interface indexes start at 1, which leaves 0 free to mean failure.
    if (index == 0) {
        return LastError();
    }
    return static_cast<int>(index);
}

ErrorOr<std::string> InterfaceName(int index) {
    // IF_NAMESIZE counts the terminating null, so the longest name fits.
    char name[IF_NAMESIZE] = {};
    if (if_indextoname(static_cast<unsigned>(index), name) == nullptr) {
        return LastError();
    }
    return std::string(name);
}

ErrorOr<int> NetlinkSocket(int protocol) {
    return Descriptor(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, protocol));
}

ErrorOr<std::size_t> SendToKernel(int fd, std::span<const std::uint8_t> request) {
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;  // port 0: the kernel
    return SendToAddress(fd, std::as_bytes(request), kernel);
}

ErrorOr<KernelReply> RecvFromKernel(int fd, std::span<std::uint8_t> buffer, int flags) {
    const auto got = ReceiveFrom<sockaddr_nl>(fd, std::as_writable_bytes(buffer), flags);
    if (!got) {
        return SystemError{got.Error()};
    }
    // Port id 0 belongs to the kernel; other processes can send to a netlink socket too, so
    // callers should check this before using a reply.
    return KernelReply{got.Value().length, got.Value().stored, got.Value().from.nl_pid == 0};
}

// Given a protocol other than 0, the socket takes its frames from every interface as soon as it
// exists. Frames that arrive before BindToInterface can therefore come from another interface, and
// the sender's `interfaceIndex` tells them apart.
ErrorOr<int> PacketSocket(std::uint16_t protocol) {
    return Descriptor(
        socket(AF_PACKET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(protocol)));
}

ErrorOr<> BindToInterface(int fd, int interfaceIndex, std::uint16_t protocol) {
    if (BindTo(fd, LinkAddress(interfaceIndex, protocol)) != 0) {
        return LastError();
    }
    return {};
}

ErrorOr<LinkEndpoint> LinkBoundTo(int fd) {
    const auto sa = SocketName<sockaddr_ll>(fd);
    if (!sa) {
        return SystemError{sa.Error()};
    }
    return LinkEndpointOf(sa.Value());
}

ErrorOr<std::size_t> SendBatchToLink(int fd, std::span<const std::uint8_t> frames,
                                     std::size_t frameBytes, int interfaceIndex,
                                     std::uint16_t protocol, std::span<const std::uint8_t> to) {
    sockaddr_ll sa = LinkAddress(interfaceIndex, protocol);
    // An Ethernet address gives 6 here; anything longer than the 8 bytes of sll_addr is cut to
    // fit.
    sa.sll_halen = static_cast<unsigned char>(std::min(to.size(), sizeof sa.sll_addr));
    std::copy_n(to.begin(), sa.sll_halen, sa.sll_addr);
    // Whole frames only: 130 bytes in frames of 42 make 3, and the last 4 bytes are not sent.
    // `frameBytes` must not be 0.
    const std::size_t count = std::min(MAX_BATCH, frames.size() / frameBytes);
    std::array<mmsghdr, MAX_BATCH> headers{};
    std::array<iovec, MAX_BATCH> vectors{};
    for (std::size_t i = 0; i < count; ++i) {
        // sendmmsg only reads what the headers point to.
        vectors[i] = iovec{const_cast<std::uint8_t*>(frames.data() + i * frameBytes), frameBytes};
        // All the headers share one destination, since the batch goes to a single hardware
        // address.
        headers[i].msg_hdr.msg_name = &sa;
        headers[i].msg_hdr.msg_namelen = sizeof sa;
        headers[i].msg_hdr.msg_iov = &vectors[i];
        headers[i].msg_hdr.msg_iovlen = 1;
    }
    const int sent = Uninterrupted(
        [&] { return sendmmsg(fd, headers.data(), static_cast<unsigned>(count), 0); });
    if (sent < 0) {
        return LastError();
    }
    // Can be less than `count` when a later frame fails, so the caller goes on from the first
    // unsent one.
    return static_cast<std::size_t>(sent);
}

ErrorOr<LinkReceived> RecvFromLink(int fd, std::span<std::uint8_t> buffer, int flags) {
    const auto got = ReceiveFrom<sockaddr_ll>(fd, std::as_writable_bytes(buffer), flags);
    if (!got) {
        return SystemError{got.Error()};
    }
    return LinkReceived{got.Value().length, got.Value().stored, LinkEndpointOf(got.Value().from)};
}

ErrorOr<int> TcpSocket() {
    return Descriptor(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

ErrorOr<> Connect(int fd, Endpoint to) {
    // A non-blocking connect does not wait, so no signal interrupts it; made again it would only
    // report EALREADY.
    const sockaddr_in sa = SocketAddress(to);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        return LastError();
    }
    return {};
}

// A non-blocking socket may take only part of `data`; the caller sends the rest from the returned
// count on.
ErrorOr<std::size_t> Send(int fd, std::string_view data) {
    // MSG_NOSIGNAL: a peer that has gone makes this call fail with EPIPE instead of ending the
    // program with SIGPIPE.
    return Bytes(Uninterrupted([&] { return send(fd, data.data(), data.size(), MSG_NOSIGNAL); }));
}

// An empty buffer also gives 0, so pass room for at least one byte if 0 is to mean the end.
ErrorOr<std::size_t> Recv(int fd, std::span<char> buffer) {
    return Bytes(Uninterrupted([&] { return recv(fd, buffer.data(), buffer.size(), 0); }));
}

ErrorOr<> Listen(int fd, int backlog) {
    if (listen(fd, backlog) != 0) {
        return LastError();
    }
    return {};
}

ErrorOr<Accepted> Accept(int fd) {
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so both flags
    // are asked for here.
    const auto connection = Descriptor(Uninterrupted([&] {
        return accept4(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength,
                       SOCK_NONBLOCK | SOCK_CLOEXEC);
    }));
    if (!connection) {
        return SystemError{connection.Error()};
    }
    return Accepted{connection.Value(), EndpointOf(peer)};
}

// Closes one direction only: the peer sees the end of the data, while Recv can still take its
// answer, and `fd` still needs Close.
ErrorOr<> ShutdownWrite(int fd) {
    if (shutdown(fd, SHUT_WR) != 0) {
        return LastError();
    }
    return {};
}

}  // namespace quernet::posix
