#include "RouteQuery.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "PosixCalls.h"

namespace quernet {
namespace {

using Bytes = std::span<const std::uint8_t>;

/// The kernel answers a route question before the request's send returns; the wait only bounds
/// what a fault of the kernel's could cost.
constexpr std::chrono::seconds REPLY_WAIT{1};
/// A route reply is a few hundred bytes.
constexpr std::size_t REPLY_BUFFER = 8192;

/// Netlink aligns each header, message and attribute to four bytes.
constexpr std::size_t Aligned(std::size_t length) {
    return (length + 3) & ~std::size_t{3};
}

template <class T>
void Append(std::vector<std::uint8_t>& out, const T& value) {
    const std::size_t at = out.size();
    out.resize(Aligned(at + sizeof value));
    std::memcpy(out.data() + at, &value, sizeof value);
}

void AppendAddress(std::vector<std::uint8_t>& out, unsigned short type, Ipv4Address address) {
    const std::uint32_t networkOrder = htonl(address);
    Append(out, rtattr{static_cast<unsigned short>(sizeof(rtattr) + sizeof networkOrder), type});
    Append(out, networkOrder);
}

/// The `T` at `at` of `bytes`, copied out (a received buffer need not be aligned for it);
/// nullopt when `bytes` ends before it does.
template <class T>
std::optional<T> Read(Bytes bytes, std::size_t at) {
    if (at > bytes.size() || bytes.size() - at < sizeof(T)) {
        return std::nullopt;
    }
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

/// What `ip route get DESTINATION from SOURCE` asks.
std::vector<std::uint8_t> Request(std::uint32_t sequence, Ipv4Address destination,
                                  Ipv4Address source) {
    std::vector<std::uint8_t> request;
    Append(request, nlmsghdr{});
    rtmsg route{};
    route.rtm_family = AF_INET;
    route.rtm_dst_len = 32;
    route.rtm_src_len = source != 0 ? 32 : 0;
    Append(request, route);
    AppendAddress(request, RTA_DST, destination);
    if (source != 0) {
        AppendAddress(request, RTA_SRC, source);
    }
    nlmsghdr header{};
    header.nlmsg_len = static_cast<std::uint32_t>(request.size());
    header.nlmsg_type = RTM_GETROUTE;
    header.nlmsg_flags = NLM_F_REQUEST;
    header.nlmsg_seq = sequence;
    std::memcpy(request.data(), &header, sizeof header);
    return request;
}

RouteLookup Failed(int error) {
    return RouteLookup{RouteOutcome::QueryFailed, error, {}};
}

Route::Kind KindOf(unsigned char type) {
    switch (type) {
        case RTN_UNICAST:
            return Route::Kind::Unicast;
        case RTN_LOCAL:
            return Route::Kind::Local;
        case RTN_BROADCAST:
            return Route::Kind::Broadcast;
        case RTN_MULTICAST:
            return Route::Kind::Multicast;
        default:
            return Route::Kind::Other;
    }
}

/// The route of an RTM_NEWROUTE message's body; nullopt when it is malformed.
std::optional<Route> ParseRoute(Bytes body) {
    const auto header = Read<rtmsg>(body, 0);
    if (!header) {
        return std::nullopt;
    }
    Route route;
    route.kind = KindOf(header->rtm_type);
    std::optional<Ipv4Address> askedSource;
    std::size_t at = Aligned(sizeof(rtmsg));
    while (const auto attribute = Read<rtattr>(body, at)) {
        if (attribute->rta_len < sizeof(rtattr) || attribute->rta_len > body.size() - at) {
            return std::nullopt;
        }
        const Bytes payload =
            body.subspan(at + sizeof(rtattr), attribute->rta_len - sizeof(rtattr));
        const auto word = payload.size() == sizeof(std::uint32_t) ? Read<std::uint32_t>(payload, 0)
                                                                  : std::nullopt;
        if (word && attribute->rta_type == RTA_OIF) {
            route.interfaceIndex = static_cast<int>(*word);
        } else if (word && attribute->rta_type == RTA_GATEWAY) {
            route.gateway = ntohl(*word);
        } else if (word && attribute->rta_type == RTA_PREFSRC) {
            route.preferredSource = ntohl(*word);
        } else if (word && attribute->rta_type == RTA_SRC) {
            askedSource = ntohl(*word);
        }
        at += Aligned(attribute->rta_len);
    }
    // The kernel names the source only where it is not the one asked with.
    if (!route.preferredSource) {
        route.preferredSource = askedSource;
    }
    return route;
}

/// The answer to question `sequence` among the messages of `reply`; nullopt when they hold none
/// (they answer an earlier question that was given up on).
std::optional<RouteLookup> Answer(Bytes reply, std::uint32_t sequence) {
    std::size_t at = 0;
    while (const auto header = Read<nlmsghdr>(reply, at)) {
        if (header->nlmsg_len < sizeof(nlmsghdr) || header->nlmsg_len > reply.size() - at) {
            return Failed(EBADMSG);
        }
        const Bytes body =
            reply.subspan(at + sizeof(nlmsghdr), header->nlmsg_len - sizeof(nlmsghdr));
        at += Aligned(header->nlmsg_len);
        if (header->nlmsg_seq != sequence) {
            continue;
        }
        if (header->nlmsg_type == NLMSG_ERROR) {
            const auto error = Read<nlmsgerr>(body, 0);
            if (!error) {
                return Failed(EBADMSG);
            }
            return RouteLookup{RouteOutcome::NoRoute, -error->error, {}};
        }
        if (header->nlmsg_type == RTM_NEWROUTE) {
            const auto route = ParseRoute(body);
            if (!route) {
                return Failed(EBADMSG);
            }
            return RouteLookup{RouteOutcome::Found, 0, *route};
        }
    }
    return std::nullopt;
}

}  // namespace

RouteLookup RouteQuery::Ask(Ipv4Address destination, Ipv4Address source) {
    if (!socket_.IsOpen()) {
        const auto fd = posix::NetlinkSocket(NETLINK_ROUTE);
        if (!fd) {
            return Failed(fd.Error());
        }
        socket_ = OwnedFd(fd.Value());
    }
    const std::uint32_t sequence = ++sequence_;
    std::optional<RouteLookup> answer;
    if (const auto sent = posix::SendToKernel(socket_.Fd(), Request(sequence, destination, source));
        !sent) {
        answer = Failed(sent.Error());
    }
    const auto deadline = std::chrono::steady_clock::now() + REPLY_WAIT;
    std::array<std::uint8_t, REPLY_BUFFER> buffer{};
    while (!answer) {
        pollfd readable{socket_.Fd(), POLLIN, 0};
        const auto ready = posix::Poll({&readable, 1}, deadline);
        if (!ready || ready.Value() == 0) {
            answer = Failed(ready ? ETIMEDOUT : ready.Error());
            break;
        }
        const auto reply = posix::RecvFromKernel(socket_.Fd(), buffer, MSG_DONTWAIT);
        if (!reply) {
            answer = Failed(reply.Error());
        } else if (reply.Value().length > reply.Value().stored) {
            answer = Failed(EMSGSIZE);
        } else if (reply.Value().fromKernel) {
            answer = Answer(Bytes(buffer).first(reply.Value().stored), sequence);
        }
    }
    if (answer->outcome == RouteOutcome::QueryFailed) {
        // A socket that failed once may hold a late answer or be broken: the next question gets
        // a new one.
        socket_ = OwnedFd();
    } else if (answer->outcome == RouteOutcome::Found) {
        const auto name = posix::InterfaceName(answer->route.interfaceIndex);
        if (!name) {
            return Failed(name.Error());
        }
        answer->route.interfaceName = name.Value();
    }
    return *answer;
}

}  // namespace quernet
