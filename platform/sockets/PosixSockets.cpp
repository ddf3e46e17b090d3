#include "PosixSockets.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <thread>

#include "PosixCalls.h"

namespace quernet {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

/// Asked for on every socket so that a burst of replies waits in the kernel while a pass reads
/// the other endpoints; the kernel caps it at net.core.rmem_max.
constexpr int RECEIVE_BUFFER_BYTES = 8 * 1024 * 1024;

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
    auto made = posix::Socket();
    if (!made) {
        Failed(made.Error());
        return INVALID_SOCKET;
    }
    const SocketHandle s = made.Value();
    if (const auto sized = posix::SetIntOption(s, SOL_SOCKET, SO_RCVBUF, RECEIVE_BUFFER_BYTES);
        !sized) {
        posix::Close(s);
        Failed(sized.Error());
        return INVALID_SOCKET;
    }
    return s;
}

bool PosixSockets::SetNonBlocking(SocketHandle s) {
    return Succeeded(posix::SetNonBlocking(s));
}

bool PosixSockets::AllowBroadcast(SocketHandle s) {
    return Succeeded(posix::SetIntOption(s, SOL_SOCKET, SO_BROADCAST, 1));
}

std::optional<std::vector<LocalInterface>> PosixSockets::InterfaceList(SocketHandle /*s*/) {
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0) {
        Failed(errno);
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
            Failed(ENOBUFS);
            return std::nullopt;
        }
        interfaces.push_back(LocalInterface{entry->ifa_name, address});
    }
    return interfaces;
}

bool PosixSockets::Bind(SocketHandle s, Ipv4Address address) {
    return Succeeded(posix::Bind(s, address, 0));
}

long PosixSockets::SendTo(SocketHandle s, std::string_view data, Ipv4Address to,
                          std::uint16_t port) {
    const auto sent = posix::SendTo(s, data, {to, port});
    if (!sent) {
        Failed(sent.Error());
        return SOCKET_ERROR;
    }
    return static_cast<long>(sent.Value());
}

long PosixSockets::RecvFrom(SocketHandle s, std::span<char> buffer, Ipv4Address& from) {
    const auto received = posix::RecvFrom(s, buffer);
    if (!received) {
        Failed(received.Error());
        return SOCKET_ERROR;
    }
    from = received.Value().from.address;
    return static_cast<long>(received.Value().length);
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
    posix::Close(s);
}

int PosixSockets::LastError() const {
    return lastError_;
}

void PosixSockets::Failed(int error) {
    lastError_ = error;
}

bool PosixSockets::Succeeded(const ErrorOr<>& done) {
    if (!done) {
        Failed(done.Error());
    }
    return static_cast<bool>(done);
}

}  // namespace quernet
