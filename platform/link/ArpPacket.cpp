/*
 * Turns ARP packets into bytes and back, and decides which address a heard packet claims. Writer
 * and Reader each keep a position that every call moves on, so the order of the calls is the
 * packet's layout, and ArpBytes and ParseArp must list the fields alike. ParseArp lets a packet
 * through only after its length and its four leading fields fit; ClaimedAddress then works on the
 * parsed fields alone.
 */
#include "ArpPacket.h"

#include <algorithm>

namespace quernet {
namespace {

constexpr std::uint16_t HARDWARE_ETHERNET = 1;
constexpr std::uint16_t PROTOCOL_IPV4 = 0x0800;
constexpr std::uint8_t MAC_LEN = 6;
constexpr std::uint8_t IPV4_LEN = 4;

/// Writes big-endian numbers and addresses one after another.
class Writer {
  public:
    explicit Writer(std::span<std::uint8_t> out) : out_(out) {}

    // Highest byte first: Put(0x0800, 2) writes 08, then 00. Room in the span is the caller's
    // duty.
    void Put(std::uint32_t value, std::size_t bytes) {
        for (std::size_t i = bytes; i > 0; --i) {
            out_[at_++] = static_cast<std::uint8_t>(value >> (8 * (i - 1)));
        }
    }
    void Put(const MacAddress& mac) {
        std::copy(mac.octets.begin(), mac.octets.end(), out_.begin() + static_cast<long>(at_));
        at_ += mac.octets.size();
    }

  private:
    std::span<std::uint8_t> out_;
    std::size_t at_ = 0;
};

/// Reads what Writer writes, from a span that the caller has checked is long enough.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}

    std::uint32_t Get(std::size_t bytes) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            // Earlier bytes move up: 08, then 00 gives 0x0800. More than four bytes would push the
            // first ones out of the value.
            value = (value << 8) | in_[at_++];
        }
        return value;
    }
    MacAddress GetMac() {
        MacAddress mac;
        std::copy_n(in_.begin() + static_cast<long>(at_), mac.octets.size(), mac.octets.begin());
        at_ += mac.octets.size();
        return mac;
    }

  private:
    std::span<const std::uint8_t> in_;
    std::size_t at_ = 0;
};

}  // namespace

std::array<std::uint8_t, ARP_PACKET_LEN> ArpBytes(const ArpPacket& packet) {
    // The fields fill it exactly: 2 + 2 + 1 + 1 + 2, then 6 + 4 for each of sender and target,
    // makes 28.
    std::array<std::uint8_t, ARP_PACKET_LEN> bytes{};
    Writer out(bytes);
    out.Put(HARDWARE_ETHERNET, 2);
    out.Put(PROTOCOL_IPV4, 2);
    out.Put(MAC_LEN, 1);
    out.Put(IPV4_LEN, 1);
    out.Put(packet.operation, 2);
    out.Put(packet.senderMac);
    out.Put(packet.senderAddress, 4);
    out.Put(packet.targetMac);
    out.Put(packet.targetAddress, 4);
    return bytes;
}

ArpPacket ArpProbe(const MacAddress& own, Ipv4Address target) {
    return ArpPacket{ARP_REQUEST, own, 0, MacAddress{}, target};
}

std::optional<ArpPacket> ParseArp(std::span<const std::uint8_t> bytes) {
    // Must come before the first read, as Reader checks no bounds.
    if (bytes.size() < ARP_PACKET_LEN) {
        return std::nullopt;
    }
    Reader in(bytes);
    if (in.Get(2) != HARDWARE_ETHERNET || in.Get(2) != PROTOCOL_IPV4 || in.Get(1) != MAC_LEN ||
        in.Get(1) != IPV4_LEN) {
        return std::nullopt;
    }
    ArpPacket packet;
    packet.operation = static_cast<std::uint16_t>(in.Get(2));
    packet.senderMac = in.GetMac();
    packet.senderAddress = in.Get(4);
    packet.targetMac = in.GetMac();
    packet.targetAddress = in.Get(4);
    return packet;
}

std::optional<Ipv4Address> ClaimedAddress(const ArpPacket& packet,
                                          std::span<const MacAddress> own) {
    // Comes before the address rules, or this computer's own probe would count as another host's
    // claim to its target.
    if (std::find(own.begin(), own.end(), packet.senderMac) != own.end()) {
        return std::nullopt;
    }
    if (packet.senderAddress != 0) {
        return packet.senderAddress;
    }
    if (packet.operation == ARP_REQUEST) {
        return packet.targetAddress;
    }
    return std::nullopt;
}

}  // namespace quernet
