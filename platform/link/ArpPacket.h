#pragma once
// ARP packets of IPv4 over Ethernet, as they travel after the Ethernet header: the probes the
// address-in-use check sends, and the rule by which a packet it hears shows an address in use.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "Link.h"

namespace quernet {

inline constexpr std::size_t ARP_PACKET_LEN = 28;
inline constexpr std::uint16_t ARP_REQUEST = 1;
inline constexpr std::uint16_t ARP_REPLY = 2;

struct ArpPacket {
    std::uint16_t operation = ARP_REQUEST;
    MacAddress senderMac;
    Ipv4Address senderAddress = 0;
    MacAddress targetMac;
    Ipv4Address targetAddress = 0;
};

/// The bytes of `packet`.
std::array<std::uint8_t, ARP_PACKET_LEN> ArpBytes(const ArpPacket& packet);

/// A probe for `target` from the interface with hardware address `own`: a request whose sender
/// address is 0.0.0.0, so that no host that hears it learns a mapping for the address.
ArpPacket ArpProbe(const MacAddress& own, Ipv4Address target);

/// `bytes` as an ARP packet of IPv4 over Ethernet; nullopt for anything else (another hardware
/// or protocol type, too short). What follows the packet (Ethernet padding) is ignored.
std::optional<ArpPacket> ParseArp(std::span<const std::uint8_t> bytes);

/// The address that `packet`, heard on an interface of this computer, shows to be in use by its
/// sender: the sender address of any request or reply, and the target of another host's probe
/// (it is about to take the address too). nullopt for anything else, and for a packet from one
/// of `own`, the hardware addresses this computer probes from: an interface that shares its link
/// with another of them hears the other's probes.
std::optional<Ipv4Address> ClaimedAddress(const ArpPacket& packet, std::span<const MacAddress> own);

}  // namespace quernet
