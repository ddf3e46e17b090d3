#pragma once
// Whether hosts on the link hold addresses, asked before a unit is given one: ARP probes as a
// host makes them before it takes an address itself (RFC 5227). main gives the machine's own,
// tests a fake.

#include <span>
#include <string>
#include <vector>

#include "Sockets.h"

namespace quernet::cli {

/// An address to probe for, on the link of one of this computer's interfaces.
struct LinkTarget {
    std::string interface;
    Ipv4Address address = 0;
};

enum class LinkAnswer {
    Free,       // probed; nobody answered
    Held,       // a host answered for it: `who` is its hardware address
    NotProbed,  // the interface could not be probed: `who` says why
};

struct LinkHolding {
    LinkAnswer answer = LinkAnswer::NotProbed;
    std::string who;
};

struct LinkReport {
    bool permitted = true;              // false: probing needs root, and nothing was sent
    std::vector<LinkHolding> holdings;  // one per target, in order, when permitted
};

class LinkProbe {
  public:
    virtual ~LinkProbe() = default;

    /// Probes every target at once and waits for the answers once, however many there are.
    virtual LinkReport Probe(std::span<const LinkTarget> targets) = 0;
};

}  // namespace quernet::cli
