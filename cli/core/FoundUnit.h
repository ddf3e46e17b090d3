#pragma once
// One unit interface that answered a find, with where its reply came from.

#include <string>

#include "Sockets.h"
#include "UnitFields.h"

namespace quernet::cli {

struct FoundUnit {
    std::string row;             // the unit row, as the window lists it
    std::string via;             // name of the local interface the reply came in on
    Ipv4Address viaAddress = 0;  // that interface's address
    Ipv4Address from = 0;        // the unit's source address

    UnitFields Fields() const { return CutUnitRow(row); }
};

}  // namespace quernet::cli
