#pragma once
// The units of a find as people and programs read them: an aligned table, JSON Lines, CSV.

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FoundUnit.h"

namespace quernet::cli {

/// Lines of columns, each column as wide as its widest text plus two blanks; the last column is
/// not padded.
void WriteAlignedTable(std::ostream& out, const std::vector<std::vector<std::string>>& lines);

/// A header and one aligned line per unit interface.
void WriteUnitTable(std::ostream& out, std::span<const FoundUnit> units);

/// One JSON object per line and unit interface.
void WriteUnitJsonLines(std::ostream& out, std::span<const FoundUnit> units);

/// The header id,dhcp,ip,netmask,gateway,idx (the columns a plan has) and one line per unit
/// interface.
void WriteUnitCsv(std::ostream& out, std::span<const FoundUnit> units);

/// A unit interface as a JSON object: id, dhcp, ip, netmask, gateway, name, idx, via, from.
nlohmann::ordered_json UnitJson(const FoundUnit& unit);

/// One line of JSON, whatever bytes the strings hold.
std::string JsonLine(const nlohmann::ordered_json& value);

/// What a unit interface reports, in words: "DHCP" or "10.0.0.5 255.255.255.0 gateway 10.0.0.1".
std::string ReportedConfiguration(const UnitFields& fields);

/// A unit's bytes (Latin-1) for a terminal: UTF-8, control characters as \xNN.
std::string ShownText(std::string_view bytes);

}  // namespace quernet::cli
