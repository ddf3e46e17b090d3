#pragma once
// What makes a unit reachable from the interface it was heard on and changes nothing else: an
// address for this computer in the unit's subnet, one that no unit reports and, where the link
// can be probed, no host answers for; or, where another interface already has the subnet, a
// route to the unit alone. Each with the command that takes it away again.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Link.h"

namespace quernet::cli {

/// Candidates probed in one round: a technician's subnet seldom has its top addresses taken.
inline constexpr std::size_t OWN_ADDRESS_CANDIDATES = 8;

/// Up to `count` host addresses of the subnet of `unitIp` under `netmask`, highest first, none of
/// them in `taken` (what the units report, this computer's addresses). None when the netmask is
/// not contiguous or the subnet has no host address to spare (/31, /32).
std::vector<Ipv4Address> OwnAddressCandidates(Ipv4Address unitIp, Ipv4Address netmask,
                                              const std::unordered_set<Ipv4Address>& taken,
                                              std::size_t count);

struct OwnAddressChoice {
    std::optional<Ipv4Address> address;  // none when a host answered for every candidate
    bool probed = false;                 // the link was probed for hosts that hold it
};

/// The first of `candidates` that no host answers an ARP probe for on `interface`, all probed at
/// once; the first, unprobed, where the link cannot be probed (without root, or no `link`).
OwnAddressChoice ChooseOwnAddress(std::span<const Ipv4Address> candidates,
                                  const std::string& interface, Link* link);

/// Two shell commands; or in `make` one line that begins with # and says why none can be printed,
/// and `undo` empty.
struct ReachFix {
    std::string make;
    std::string undo;
};

/// "sudo ip address add 192.168.7.254/24 dev eth0" and its "del".
ReachFix AddressFix(Ipv4Address own, int prefixLength, std::string_view interface);

/// "sudo ip route add 192.168.7.20/32 dev eth0" and its "del".
ReachFix RouteFix(Ipv4Address unitIp, std::string_view interface);

}  // namespace quernet::cli
