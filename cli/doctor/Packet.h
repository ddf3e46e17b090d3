#pragma once
// The packets of a discovery run as the firewall sees them: a unit's reply arriving on an
// interface, a probe leaving by one. Each field holds what doctor knows of it, so that a test of
// a rule holds, does not, or may hold (a unit's address is not known before it answers).

#include <array>
#include <span>
#include <string>
#include <vector>

#include "RuleSet.h"
#include "Sockets.h"

namespace quernet::cli {

enum class Holds { Yes, No, Maybe };

struct Judgement {
    Holds holds = Holds::No;
    std::string why;  // for Maybe: what doctor cannot tell, in words
};

class Packet {
  public:
    /// A reply: UDP from the unit's port to the port the probe came from, a new connection, to
    /// one of `addresses` (the interface's own; none: not known).
    static Packet Reply(const std::string& interface, std::span<const Ipv4Address> addresses);
    /// A probe: UDP to the unit's port, broadcast, from one of `addresses` of `interface`.
    static Packet Probe(const std::string& interface, std::span<const Ipv4Address> addresses);

    Hook At() const { return hook_; }
    Judgement Judge(const PacketTest& test) const;

  private:
    /// What the packet holds in one field: a name with its aliases or ranges of numbers; `why`
    /// says what of it is not known. Nothing at all: the packet has no such field.
    struct Value {
        std::vector<std::string> names;
        std::vector<NumberRange> ranges;
        std::string why;
    };

    explicit Packet(Hook hook);
    Value& Of(PacketField field);
    const Value& Of(PacketField field) const;

    Hook hook_;
    std::array<Value, static_cast<std::size_t>(PacketField::OtherHeader)> values_;
};

}  // namespace quernet::cli
