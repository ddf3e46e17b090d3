#pragma once
// Which local IPv4 addresses get an endpoint, and why the others do not: the one rule behind the
// endpoint sets and behind what quernet-cli doctor tells the user.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Sockets.h"

namespace quernet {

struct InterfaceState {
    bool up = false;
    bool carrier = false;  // something is plugged in and the link works
    bool broadcast = false;
    bool pointToPoint = false;
    bool loopback = false;
};

/// One entry of the system's interface table: an interface with one of its IPv4 addresses, or
/// an interface as such (no address), in the system's order.
struct InterfaceEntry {
    std::string name;
    InterfaceState state;
    std::optional<Ipv4Address> address;
    int prefixLength = 0;  // of the address
};

/// Why an entry gets no endpoint.
enum class NotProbed {
    NoAddress,     // the interface as such, or one without an IPv4 address
    Down,          // the interface is down
    NotBroadcast,  // point-to-point or otherwise unable to broadcast (loopback excepted)
    SameAddress,   // an earlier entry has the address: one broadcast from it is enough
    OverLimit,     // more than MAX_INTERFACES addresses: the interface query fails
};

/// For each entry of `table`, in order: nothing when it gets an endpoint, else why not.
std::vector<std::optional<NotProbed>> ChooseInterfaces(std::span<const InterfaceEntry> table);

}  // namespace quernet
