#pragma once
// What quernet-cli asks of the link beyond its own datagrams, before it sends to a unit or tells
// the user how to reach one: the kernel's route to an address, whether a host on the link holds
// an address (ARP probes), and whether a TCP port answers. Only the probes send, and only where
// the caller asks; the route query asks the kernel and sends nothing on any network. PosixLink
// serves the program; FakeLink scripts it for tests.
//
// The computer's own IPv4 addresses with their prefix lengths are the interface table's
// (InterfaceTable.h), not this interface's.

#include <array>
#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Sockets.h"

namespace quernet {

/// An Ethernet hardware address.
struct MacAddress {
    std::array<std::uint8_t, 6> octets{};

    friend bool operator==(const MacAddress&, const MacAddress&) = default;
};

/// "02:00:0a:4d:00:02": lower-case hexadecimal pairs joined by colons, as `ip link` shows them.
std::string MacText(const MacAddress& mac);

// The route query.

/// The kernel's route to one destination.
struct Route {
    enum class Kind {
        Unicast,    // to a host elsewhere, directly or through a gateway
        Local,      // to an address of this computer (it never leaves by `interfaceName`)
        Broadcast,  // to a broadcast address of a subnet on `interfaceName`
        Multicast,
        Other,  // any other kind of route the kernel answers with
    };
    Kind kind = Kind::Unicast;
    int interfaceIndex = 0;  // the interface it leaves by
    std::string interfaceName;
    std::optional<Ipv4Address> gateway;          // the next hop; none when the destination is
                                                 // on the link
    std::optional<Ipv4Address> preferredSource;  // the source address it would be sent from
};

enum class RouteOutcome {
    Found,
    NoRoute,      // the kernel has none: `error` says why (ENETUNREACH no route, or a source
                  // that is not this computer's; EHOSTUNREACH an unreachable route; EACCES a
                  // prohibited one; EINVAL a blackhole)
    QueryFailed,  // the kernel could not be asked: `error` says why
};

struct RouteLookup {
    RouteOutcome outcome = RouteOutcome::QueryFailed;
    int error = 0;  // 0 when Found
    Route route;    // when Found
};

// The address-in-use probe.

/// The wait for answers to ARP probes that the address checks use: long enough for a host on a
/// busy link to answer twice over, short enough not to hold up a plan of any size, which is
/// probed in one go.
inline constexpr std::chrono::milliseconds ADDRESS_PROBE_WAIT{1000};

/// Whether a host on the link of `interface` holds `address`.
struct ProbeTarget {
    std::string interface;
    Ipv4Address address = 0;

    friend bool operator==(const ProbeTarget&, const ProbeTarget&) = default;
};

enum class ProbeOutcome {
    Free,             // probed; nobody answered within the wait
    InUse,            // a host answered for the address, or probed for it too: `holder` is its
                      // hardware address
    NoSuchInterface,  // no interface has the name
    NoArp,            // the interface carries no ARP (loopback, tun, point-to-point): not probed
    Failed,           // the interface could not be probed: `error` (ENETDOWN: it is down or has
                      // no carrier)
};

struct ProbeAnswer {
    ProbeOutcome outcome = ProbeOutcome::Failed;
    MacAddress holder;  // when InUse
    int error = 0;      // when Failed

    friend bool operator==(const ProbeAnswer&, const ProbeAnswer&) = default;
};

enum class Probing {
    Done,          // each target has its answer
    NotPermitted,  // nothing was sent: probing needs the right to send raw frames
                   // (CAP_NET_RAW, which root has)
};

struct ProbeReport {
    Probing probing = Probing::Done;
    std::vector<ProbeAnswer> answers;  // one per target, in the targets' order; empty when
                                       // NotPermitted
};

// TCP reachability.

enum class TcpOutcome {
    Connected,  // the port accepted a connection, which is closed again at once
    Refused,    // a host answered that nothing listens on the port
    TimedOut,   // nothing answered within the time given
    Failed,     // any other failure: `error` (EHOSTUNREACH, ENETUNREACH, ...)
};

struct TcpAttempt {
    TcpOutcome outcome = TcpOutcome::Failed;
    int error = 0;  // the error number of each outcome but Connected (ECONNREFUSED, ETIMEDOUT)

    friend bool operator==(const TcpAttempt&, const TcpAttempt&) = default;
};

class Link {
  public:
    virtual ~Link() = default;

    /// The kernel's route to `destination` for a packet from `source` (a local address, such as
    /// that of the interface a unit was heard on; 0 lets the kernel choose), as `ip route get
    /// DESTINATION from SOURCE` shows it. Sends nothing.
    virtual RouteLookup RouteTo(Ipv4Address destination, Ipv4Address source) = 0;

    /// Probes every target at once as RFC 5227 has a host probe an address it is about to take
    /// (ARP requests from sender address 0.0.0.0, so that no host learns a wrong mapping), each
    /// on its interface, and listens for answers for `wait` in all, however many targets there
    /// are. A target is in use when a host answers with it as its address, or probes for it
    /// itself meanwhile. This computer never answers its own probes: its own addresses are the
    /// interface table's to tell. Duplicate targets get the same answer.
    virtual ProbeReport ProbeAddresses(std::span<const ProbeTarget> targets,
                                       std::chrono::milliseconds wait) = 0;

    /// ProbeAddresses begun now for a caller with other work to do while the probes wait for
    /// their answers (a find): the report is the future's. Probes at once unless a link can
    /// probe beside its caller.
    virtual std::future<ProbeReport> StartProbes(std::vector<ProbeTarget> targets,
                                                 std::chrono::milliseconds wait);

    /// Opens a TCP connection to `address`:`port` within `timeout`, and closes it again.
    virtual TcpAttempt ConnectTcp(Ipv4Address address, std::uint16_t port,
                                  std::chrono::milliseconds timeout) = 0;
};

}  // namespace quernet
