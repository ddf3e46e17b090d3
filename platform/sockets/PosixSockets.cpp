#include "PosixSockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <thread>

namespace quernet {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

/// Asked for on every socket so that a burst of replies waits in the kernel while a pass reads
/// the other endpoints; the kernel caps it at net.core.rmem_max.
constexpr int RECEIVE_BUFFER_BYTES = 8 * 1024 * 1024;

sockaddr_in SocketAddress(Ipv4Address address, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(address);
    return sa;
}

/// Whether the interface of a getifaddrs entry can reach units: up, and broadcast-capable or
/// loopback.
bool IsUsableIpv4(const ifaddrs& entry) {
    const auto flags = entry.ifa_flags;
    return entry.ifa_addr != nullptr && entry.ifa_addr->sa_family == AF_INET &&
           (flags & IFF_UP) != 0 && (flags & (IFF_BROADCAST | IFF_LOOPBACK)) != 0;
}

/// Never more than is left: rounded up, each early return would lengthen the caller's pause.
microseconds TimeLeft(Clock::time_point deadline) {
    return std::max(microseconds{0}, std::chrono::floor<microseconds>(deadline - Clock::now()));
}

}  // namespace

bool PosixSockets::Startup() {
    return true;
}

SocketHandle PosixSockets::Socket() {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        lastError_ = errno;
        return INVALID_SOCKET;
    }
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, &RECEIVE_BUFFER_BYTES, sizeof RECEIVE_BUFFER_BYTES);
    return s;
}

void PosixSockets::SetNonBlocking(SocketHandle s) {
    const int flags = fcntl(s, F_GETFL);
    if (flags >= 0) {
        fcntl(s, F_SETFL, flags | O_NONBLOCK);
    }
}

void PosixSockets::AllowBroadcast(SocketHandle s) {
    const int on = 1;
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
}

std::optional<std::vector<LocalInterface>> PosixSockets::InterfaceList(SocketHandle /*s*/) {
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0) {
        lastError_ = errno;
        return std::nullopt;
    }
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> entries(raw, &freeifaddrs);
    std::vector<LocalInterface> interfaces;
    for (const ifaddrs* entry = raw; entry != nullptr; entry = entry->ifa_next) {
        if (!IsUsableIpv4(*entry)) {
            continue;
        }
        const Ipv4Address address =
            ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        // One address on two interfaces would only send the same broadcast twice.
        if (std::any_of(interfaces.begin(), interfaces.end(),
                        [address](const LocalInterface& i) { return i.address == address; })) {
            continue;
        }
        if (interfaces.size() == MAX_INTERFACES) {
            lastError_ = ENOBUFS;
            return std::nullopt;
        }
        interfaces.push_back(LocalInterface{entry->ifa_name, address});
    }
    return interfaces;
}

bool PosixSockets::Bind(SocketHandle s, Ipv4Address address) {
    const sockaddr_in sa = SocketAddress(address, 0);
    if (bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

long PosixSockets::SendTo(SocketHandle s, std::string_view data, Ipv4Address to,
                          std::uint16_t port) {
    const sockaddr_in sa = SocketAddress(to, port);
    ssize_t sent = 0;
    do {
        sent = sendto(s, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&sa),
                      sizeof sa);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        lastError_ = errno;
        return SOCKET_ERROR;
    }
    return sent;
}

long PosixSockets::RecvFrom(SocketHandle s, std::span<char> buffer, Ipv4Address& from) {
    sockaddr_in sender{};
    socklen_t senderLength = sizeof sender;
    ssize_t length = 0;
    do {
        // MSG_TRUNC makes the kernel report the datagram's real length, so an oversize one can be
        // told from one that just fits.
        length = recvfrom(s, buffer.data(), buffer.size(), MSG_TRUNC,
                          reinterpret_cast<sockaddr*>(&sender), &senderLength);
    } while (length < 0 && errno == EINTR);
    if (length < 0) {
        lastError_ = errno;
        return SOCKET_ERROR;
    }
    from = ntohl(sender.sin_addr.s_addr);
    return length;
}

std::chrono::microseconds PosixSockets::Now() const {
    return std::chrono::floor<microseconds>(Clock::now().time_since_epoch());
}

std::chrono::microseconds PosixSockets::WaitReadable(std::span<const SocketHandle> sockets,
                                                     std::chrono::microseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    std::vector<pollfd> fds;
    fds.reserve(sockets.size());
    for (const SocketHandle s : sockets) {
        fds.push_back(pollfd{s, POLLIN, 0});
    }
    for (microseconds left = TimeLeft(deadline); left > microseconds{0};
         left = TimeLeft(deadline)) {
        // Whole milliseconds, rounded up so that a quiet pause lasts to its end.
        const auto pollMs =
            std::min<milliseconds::rep>(std::chrono::ceil<milliseconds>(left).count(), INT_MAX);
        const int ready = poll(fds.data(), fds.size(), static_cast<int>(pollMs));
        if (ready > 0) {
            return TimeLeft(deadline);
        }
        if (ready == 0) {
            return microseconds{0};
        }
        if (errno != EINTR) {
            // The pause must last even when the sockets cannot be watched.
            std::this_thread::sleep_until(deadline);
            return microseconds{0};
        }
    }
    return microseconds{0};
}

void PosixSockets::Close(SocketHandle s) {
    close(s);
}

int PosixSockets::LastError() const {
    return lastError_;
}

}  // namespace quernet
