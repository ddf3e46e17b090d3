#pragma once
// The address-in-use probes of PosixLink: ARP probes on packet sockets, one socket per
// interface, every probe of the run sent together and the answers of all heard in one wait.

#include <chrono>
#include <span>

#include "Link.h"

namespace quernet {

/// As Link::ProbeAddresses.
ProbeReport ProbeArp(std::span<const ProbeTarget> targets, std::chrono::milliseconds wait);

}  // namespace quernet
