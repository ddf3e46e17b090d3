#pragma once
// Whether this computer can reach a unit interface at the address it reports: told by the
// kernel's route to that address from the interface the unit was heard on, so that nothing is
// sent to the unit to find it out. A unit heard by broadcast may sit in a subnet this computer
// has no address in, and then its web page cannot be opened.

#include <string>
#include <string_view>

#include "Link.h"

namespace quernet::cli {

enum class Reach {
    Direct,          // the route leaves by the interface the unit was heard on, without a gateway
    Gateway,         // it leaves by that interface through a gateway, which must forward
    OtherInterface,  // it leaves by another interface than the unit is on
    None,            // the kernel has no route to it, or it is not a unit's address at all
    Unknown,         // the kernel could not be asked, or the unit reports no address
};

/// The reach of a unit heard on the interface `heardOn`, from the kernel's route to it.
Reach ReachOf(const RouteLookup& lookup, std::string_view heardOn);

/// "direct", "gateway", "other interface", "none", "unknown".
std::string_view ReachWord(Reach reach);

/// Why the unit at `ip`, heard on `heardOn`, is not reached directly, in plain words for a
/// sentence that follows "cannot be reached: ". Names are shown safely.
std::string WhyNotDirect(const RouteLookup& lookup, Reach reach, Ipv4Address ip,
                         std::string_view heardOn);

}  // namespace quernet::cli
