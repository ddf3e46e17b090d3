#pragma once
// The fields of a unit row, as the unit reported them.

#include <string>
#include <string_view>

namespace quernet {

struct UnitFields {
    std::string id;
    std::string dhcp;  // "1" when the unit takes its address from DHCP
    std::string ip;
    std::string netmask;
    std::string gateway;
    std::string name;
    std::string idx;        // "1" first interface, "2" second, "-" not told
    bool complete = false;  // false: a field after the ID was not followed by a blank, and the
                            // fields from that one on are empty
};

/// Cuts a unit row, or a line of the unit list made from one, into its fields: the first six
/// characters are the ID, then DHCP flag, IP address, netmask and gateway each end at a blank
/// (runs of blanks count as one), the name runs up to the blanks before the final character, the
/// Idx.
UnitFields CutUnitRow(std::string_view row);

}  // namespace quernet
