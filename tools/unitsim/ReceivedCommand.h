#pragma once
// Configuration commands as a unit reads them.

#include <string>
#include <string_view>

#include "SimUnit.h"

namespace quernet::sim {

struct ReceivedCommand {
    enum class Kind { Dhcp, Fixed, SecondInterface };

    std::string id;  // the first field: the unit it is addressed to
    Kind kind = Kind::Dhcp;
    Interface addresses;  // Fixed: all three; SecondInterface: ip and mask
    std::string fault;    // why the command is malformed; empty when it is sound
};

/// Reads "ID 5 1", "ID 5 0 IP MASK GW" and "ID 6 IP MASK TRAILER_TOKEN": fields separated by
/// exactly one blank, addresses as dotted octets (zero-filled or not).
ReceivedCommand ParseCommand(std::string_view text);

}  // namespace quernet::sim
