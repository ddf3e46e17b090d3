/*
 * Flattens the linked list from getifaddrs() into a table of entries. IPv4 entries keep their
 * address and prefix length, packet-level and address-less ones stand for the bare interface, and
 * other families such as IPv6 are dropped.
 */
#include "InterfaceTable.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <bit>
#include <cerrno>
#include <memory>

namespace quernet {
namespace {

/// The kernel's "lower layer up" flag (linux/if.h, which clashes with net/if.h): the carrier.
constexpr unsigned LOWER_UP = 0x10000;

InterfaceState StateOf(unsigned flags) {
    return InterfaceState{(flags & IFF_UP) != 0, (flags & LOWER_UP) != 0,
                          (flags & IFF_BROADCAST) != 0, (flags & IFF_POINTOPOINT) != 0,
                          (flags & IFF_LOOPBACK) != 0};
}

Ipv4Address AddressOf(const sockaddr* address) {
    return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

}  // namespace

ErrorOr<std::vector<InterfaceEntry>> ReadInterfaceTable() {
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0) {
        return SystemError{errno};
    }
    // Frees the list on every way out, also when push_back throws.
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> entries(raw, &freeifaddrs);
    std::vector<InterfaceEntry> table;
    for (const ifaddrs* entry = raw; entry != nullptr; entry = entry->ifa_next) {
        const int family = entry->ifa_addr != nullptr ? entry->ifa_addr->sa_family : AF_UNSPEC;
        if (family == AF_INET) {
            const Ipv4Address mask =
                entry->ifa_netmask != nullptr ? AddressOf(entry->ifa_netmask) : 0;
            table.push_back({entry->ifa_name, StateOf(entry->ifa_flags), AddressOf(entry->ifa_addr),
                             std::popcount(mask)});
        } else if (family == AF_PACKET || family == AF_UNSPEC) {
            table.push_back({entry->ifa_name, StateOf(entry->ifa_flags), std::nullopt, 0});
        }
    }
    return table;
}

}  // namespace quernet
