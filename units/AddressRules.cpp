/*
 * Converts between prefix lengths and netmasks, and collects the rules a fixed configuration
 * breaks. BrokenAddressRules tests each rule without stopping at the first failure, and its calls
 * follow the order of AddressRule because that is the order of the result.
 */
#include "AddressRules.h"

#include <bit>

namespace quernet {
namespace {

constexpr std::uint32_t FIRST_OCTET = 0xFF000000U;
constexpr std::uint32_t ZERO_NETWORK = 0x00000000U;
constexpr std::uint32_t LOOPBACK_NETWORK = 0x7F000000U;
constexpr std::uint32_t MULTICAST_START = 0xE0000000U;
/// A /31 has neither network nor broadcast address (its two addresses are both hosts'), a /32
/// no host part at all.
constexpr int LAST_PREFIX_WITH_BROADCAST = 30;

}  // namespace

std::uint32_t NetmaskOfPrefix(int prefix) {
    // Shifting a 32-bit value by 32 is undefined, so prefix 0 is handled apart. Prefix 24 shifts
    // by 8 and gives 0xFFFFFF00.
    return prefix <= 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
}

std::optional<int> PrefixOfNetmask(std::uint32_t netmask) {
    const int prefix = std::countl_one(netmask);
    return NetmaskOfPrefix(prefix) == netmask ? std::optional(prefix) : std::nullopt;
}

std::vector<AddressRule> BrokenAddressRules(const FixedSetting& setting) {
    const auto [ip, netmask, gateway, secondInterface] = setting;
    std::vector<AddressRule> broken;
    const auto rule = [&broken](bool holds, AddressRule which) {
        if (!holds) {
            broken.push_back(which);
        }
    };
    const std::optional<int> prefix = PrefixOfNetmask(netmask);
    rule(prefix.has_value(), AddressRule::NetmaskContiguous);
    rule(netmask != 0, AddressRule::NetmaskNotZero);
    rule(netmask != ~std::uint32_t{0}, AddressRule::NetmaskNotAllOnes);
    rule((ip & FIRST_OCTET) != ZERO_NETWORK, AddressRule::IpNotZeroNetwork);
    rule((ip & FIRST_OCTET) != LOOPBACK_NETWORK, AddressRule::IpNotLoopback);
    rule(ip < MULTICAST_START, AddressRule::IpNotMulticast);
    const std::uint32_t host = ip & ~netmask;
    const bool hasBroadcast = prefix && *prefix > 0 && *prefix <= LAST_PREFIX_WITH_BROADCAST;
    rule(!hasBroadcast || host != 0, AddressRule::IpNotNetworkAddress);
    rule(!hasBroadcast || host != ~netmask, AddressRule::IpNotBroadcastAddress);
    // A second interface's gateway is never sent: only that it is given at all is wrong.
    const bool judgedGateway = gateway != 0 && !secondInterface;
    // Without a prefix the rule counts as kept, so a broken netmask is not reported a second time
    // as a wrong gateway.
    rule(!judgedGateway || !prefix || (gateway & netmask) == (ip & netmask),
         AddressRule::GatewayInSubnet);
    rule(!judgedGateway || gateway != ip, AddressRule::GatewayNotIp);
    rule(!secondInterface || gateway == 0, AddressRule::NoGatewayOnSecondInterface);
    return broken;
}

}  // namespace quernet
