/*
 * Describes a packet by what is known of its fields, then decides whether one rule test holds for
 * it. Reply and Probe fill a table indexed by PacketField, and Judge looks up the tested field
 * there. Names are compared by pattern, numbers by how much of the packet's possible range the
 * test covers. Partial cover becomes Maybe, with the field's `why` as the reason.
 */
#include "Packet.h"

#include <algorithm>

#include "UnitProtocol.h"

namespace quernet::cli {
namespace {

/// The ports the kernel gives a socket bound to port 0 come from 1024 and above.
constexpr NumberRange EPHEMERAL_PORTS{1024, 65535};
constexpr NumberRange ANY_ADDRESS{0, 0xFFFFFFFF};

// Rests on the order of PacketField: names stand before SourcePort, numbers from it on. A field
// declared on the wrong side would be judged by the wrong list.
bool IsNameField(PacketField field) {
    return field < PacketField::SourcePort;
}

// The prefix pattern "eth" takes "eth0"; without `prefix` the whole name must be equal.
bool Matches(const NamePattern& pattern, const std::string& name) {
    return pattern.prefix ? name.starts_with(pattern.text) : name == pattern.text;
}

/// One of the computer's `addresses`; any, when none is known.
std::vector<NumberRange> OneOf(std::span<const Ipv4Address> addresses) {
    std::vector<NumberRange> ranges;
    for (const Ipv4Address address : addresses) {
        ranges.push_back({address, address});
    }
    // An empty list must not leave here: Covered answers All when it gets no values, so every
    // address test would hold.
    return addresses.empty() ? std::vector{ANY_ADDRESS} : ranges;
}

enum class Coverage { All, None, Some };

/// How much of `values` the ranges of `test` cover.
Coverage Covered(std::span<const NumberRange> values, std::vector<NumberRange> test) {
    // Sorting lets one pass join ranges given in any order. For the value 1024-65535 and the test
    // {30000-65535, 1024-29999}, `next` moves from 1024 to 30000, and the second range then
    // reaches the end: All.
    std::sort(test.begin(), test.end(),
              [](const NumberRange& a, const NumberRange& b) { return a.low < b.low; });
    bool all = true;
    bool some = false;
    for (const NumberRange& value : values) {
        // Walks the sorted ranges over the value from its low end; `next` is the first number
        // of it not yet covered.
        std::uint64_t next = value.low;
        bool whole = false;
        for (const NumberRange& range : test) {
            // Besides ranges that miss the value, this passes over reversed ones, which hold no
            // number.
            if (range.high < value.low || range.low > value.high || range.low > range.high) {
                continue;
            }
            some = true;
            // A range that starts above `next` leaves a gap no later one can fill, since those
            // start no lower; `whole` then stays false.
            if (range.low <= next && range.high >= next) {
                if (range.high >= value.high) {
                    whole = true;
                    break;
                }
                // Cannot overflow, as range.high is below value.high here.
                next = range.high + 1;
            }
        }
        all = all && whole;
    }
    return all ? Coverage::All : some ? Coverage::Some : Coverage::None;
}

}  // namespace

Packet::Packet(Hook hook) : hook_(hook) {
    Of(PacketField::Protocol).names = {"udp", "17"};
    Of(PacketField::Family).names = {"ipv4", "ip"};
    Of(PacketField::ConnectionState).names = {"new"};
    Of(PacketField::Fragment).names = {"whole"};
}

Packet Packet::Reply(const std::string& interface, std::span<const Ipv4Address> addresses) {
    Packet packet(Hook::Input);
    packet.Of(PacketField::InInterface).names = {interface};
    packet.Of(PacketField::PacketType).names = {"host", "unicast"};
    packet.Of(PacketField::AddressType).names = {"local"};
    // A single number is either covered or not, never in part, so no `why` is needed.
    packet.Of(PacketField::SourcePort).ranges = {{UNIT_PORT, UNIT_PORT}};
    packet.Of(PacketField::DestinationPort) = {
        {}, {EPHEMERAL_PORTS}, "it depends on the port the probe was sent from"};
    packet.Of(PacketField::SourceAddress) = {{}, {ANY_ADDRESS}, "it depends on the unit's address"};
    packet.Of(PacketField::DestinationAddress) = {
        {},
        OneOf(addresses),
        "it depends on the address of this computer that the probe was sent from"};
    return packet;
}

Packet Packet::Probe(const std::string& interface, std::span<const Ipv4Address> addresses) {
    Packet packet(Hook::Output);
    packet.Of(PacketField::OutInterface).names = {interface};
    // With no names set, this `why` is what makes Judge answer Maybe instead of No.
    packet.Of(PacketField::PacketType).why =
        "it depends on the packet type the kernel gives a broadcast it sends";
    packet.Of(PacketField::AddressType).names = {"broadcast"};
    packet.Of(PacketField::SourcePort) = {
        {}, {EPHEMERAL_PORTS}, "it depends on the port the probe is sent from"};
    packet.Of(PacketField::DestinationPort).ranges = {{UNIT_PORT, UNIT_PORT}};
    packet.Of(PacketField::DestinationAddress).ranges = {{LIMITED_BROADCAST, LIMITED_BROADCAST}};
    packet.Of(PacketField::SourceAddress) = {
        {},
        OneOf(addresses),
        "it depends on the address of this computer that the probe is sent from"};
    return packet;
}

Packet::Value& Packet::Of(PacketField field) {
    // The table ends before OtherHeader, so at() would throw for it and for Unjudged; Judge
    // returns for both before looking up.
    return values_.at(static_cast<std::size_t>(field));
}

const Packet::Value& Packet::Of(PacketField field) const {
    return values_.at(static_cast<std::size_t>(field));
}

Judgement Packet::Judge(const PacketTest& test) const {
    if (test.field == PacketField::OtherHeader) {
        return {Holds::No, {}};
    }
    if (test.field == PacketField::Unjudged) {
        return {Holds::Maybe, test.unjudged};
    }
    const Value& value = Of(test.field);
    Holds holds = Holds::No;
    if (IsNameField(test.field)) {
        if (value.names.empty()) {
            // No such field at this hook (an input interface of a packet sent), or not known.
            return {value.why.empty() ? Holds::No : Holds::Maybe, value.why};
        }
        const bool any = std::any_of(test.names.begin(), test.names.end(), [&](const auto& p) {
            return std::any_of(value.names.begin(), value.names.end(),
                               [&](const std::string& name) { return Matches(p, name); });
        });
        holds = any ? Holds::Yes : Holds::No;
    } else {
        switch (Covered(value.ranges, test.ranges)) {
            case Coverage::All:
                holds = Holds::Yes;
                break;
            case Coverage::None:
                holds = Holds::No;
                break;
            case Coverage::Some:
                // Returns ahead of the negation, because the opposite of a partly covered test is
                // just as open. A test for port 40000 against 1024-65535 ends here.
                return {Holds::Maybe, value.why};
        }
    }
    if (test.negated) {
        holds = holds == Holds::Yes ? Holds::No : Holds::Yes;
    }
    return {holds, {}};
}

}  // namespace quernet::cli
