#pragma once
// The units of a find as people and programs read them: an aligned table, JSON Lines, CSV.

#include <iosfwd>
#include <span>
#include <string>

#include "FoundUnit.h"
#include "Json.h"

namespace quernet::cli {

/// A header and one aligned line per unit interface.
void WriteUnitTable(std::ostream& out, std::span<const FoundUnit> units);

/// One JSON object per line and unit interface.
void WriteUnitJsonLines(std::ostream& out, std::span<const FoundUnit> units);

/// The header id,dhcp,ip,netmask,gateway,idx (the columns a plan has) and one line per unit
/// interface.
void WriteUnitCsv(std::ostream& out, std::span<const FoundUnit> units);

/// A unit interface as a JSON object: id, dhcp, ip, netmask, gateway, name, idx, via, from.
Json UnitJson(const FoundUnit& unit);

/// What a unit interface reports, in words: "DHCP" or "10.0.0.5 255.255.255.0 gateway 10.0.0.1".
std::string ReportedConfiguration(const UnitFields& fields);

}  // namespace quernet::cli
