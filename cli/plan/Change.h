#pragma once
// One unit interface's new configuration, as set or a plan gives it.

#include <optional>
#include <string>

#include "AddressEntry.h"
#include "Csv.h"

namespace quernet::cli {

/// Where a plan gives the addresses of a line.
struct AddressPlaces {
    TextPosition ip;
    TextPosition netmask;
    TextPosition gateway;
};

struct Change {
    std::string id;
    bool secondInterface = false;  // the unit's interface with Idx "2"
    bool dhcp = false;
    NewAddresses addresses;            // checked as "Send" checks them; empty with DHCP
    std::optional<TextPosition> idAt;  // where a plan gives the ID
    std::optional<AddressPlaces> addressesAt;
};

}  // namespace quernet::cli
