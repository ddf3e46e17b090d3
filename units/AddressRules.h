#pragma once
// The rules the command line holds a new fixed configuration to before it sends it: a netmask
// that can be a subnet's, an IP address that a host may have in that subnet, a gateway inside
// it. The window keeps the rules of "Send" (AddressEntry.h), which take any four numbers.

#include <cstdint>
#include <optional>
#include <vector>

namespace quernet {

enum class AddressRule {
    NetmaskContiguous,           // its ones run unbroken from the left (not 255.0.255.0)
    NetmaskNotZero,              // not 0.0.0.0: that would make every address one of the link
    NetmaskNotAllOnes,           // not 255.255.255.255: that leaves no other host on the link
    IpNotZeroNetwork,            // not 0.x.x.x, "this network", which no host may have
    IpNotLoopback,               // not 127.x.x.x, which never leaves a host
    IpNotMulticast,              // below 224.0.0.0: multicast, reserved and the limited broadcast
    IpNotNetworkAddress,         // not the subnet's address (host part all zeros)
    IpNotBroadcastAddress,       // not the subnet's broadcast address (host part all ones)
    GatewayInSubnet,             // 0.0.0.0 (none) or inside the IP's subnet
    GatewayNotIp,                // not the IP itself
    NoGatewayOnSecondInterface,  // a second interface's command carries no gateway
};

/// A new fixed configuration of one unit interface, addresses in host byte order.
struct FixedSetting {
    std::uint32_t ip = 0;
    std::uint32_t netmask = 0;
    std::uint32_t gateway = 0;  // 0: none
    bool secondInterface = false;
};

/// Every rule that `setting` breaks, in the order of AddressRule. The rules about the subnet
/// (network and broadcast address, gateway inside) are judged only under a contiguous netmask;
/// network and broadcast address only where the subnet has them (prefixes up to /30).
std::vector<AddressRule> BrokenAddressRules(const FixedSetting& setting);

/// The netmask of a prefix length from 0 to 32.
std::uint32_t NetmaskOfPrefix(int prefix);

/// The prefix length of a contiguous netmask; nullopt for any other.
std::optional<int> PrefixOfNetmask(std::uint32_t netmask);

}  // namespace quernet
