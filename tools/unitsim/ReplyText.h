#pragma once
// The datagrams a simulated unit answers a probe with.

#include <string>
#include <vector>

#include "SimUnit.h"

namespace quernet::sim {

/// A name that shows whether a front end takes a unit's bytes as they are.
inline constexpr std::string_view ODD_NAME =
    "<b>bold</b> <img src=x> caf\xE9 \xC3\xA4 \x01\x7F &amp;";

/// Length of the reply of a unit with the oversize fault.
inline constexpr std::size_t OVERSIZE_REPLY_LEN = 300;

/// The name the unit gives: its own, or ODD_NAME with the odd-name fault.
std::string_view UnitName(const SimUnit& unit);

/// The main text of interface `number` (0 or 1): ID, DHCP flag, IP address, netmask, gateway
/// at positions 0, 7, 9, 25, 41 (addresses padded with blanks to 15), then a blank and the name.
std::string MainText(const SimUnit& unit, int number);

/// One datagram per interface of the unit, in interface order, with its faults applied.
std::vector<std::string> ReplyDatagrams(const SimUnit& unit);

}  // namespace quernet::sim
