#pragma once
// The units of a find as people and programs read them: an aligned table, JSON Lines, CSV.

#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "AddressBook.h"
#include "FoundUnit.h"
#include "Json.h"

namespace quernet::cli {

/// The other holders of an address that find names beside a unit interface before it only
/// counts the rest: fifty units at one factory address should not make each line fifty wide.
inline constexpr std::size_t CONFLICTS_NAMED = 3;

/// A header and one aligned line per unit interface; CONFLICT names the other holders of the
/// address it reports (`conflicts` has one entry per unit interface).
void WriteUnitTable(std::ostream& out, std::span<const FoundUnit> units,
                    std::span<const Conflict> conflicts);

/// One JSON object per line and unit interface, with "conflicts" (the other holders of the
/// address it reports that `conflicts` names) and "conflict_count" (how many there are).
void WriteUnitJsonLines(std::ostream& out, std::span<const FoundUnit> units,
                        std::span<const Conflict> conflicts);

/// The configuration columns of a line of CSV, as written.
struct CsvConfiguration {
    std::string dhcp;
    std::string ip;
    std::string netmask;
    std::string gateway;
};

/// The header of the CSV that find and plan write and apply and audit read.
inline constexpr std::string_view UNIT_CSV_HEADER = "id,name,dhcp,ip,netmask,gateway,idx,via";

/// One line of that CSV: the unit interface's ID, name and Idx, the interface of this computer
/// it answered on, and a configuration.
void WriteUnitCsvLine(std::ostream& out, const FoundUnit& unit,
                      const CsvConfiguration& configuration);

/// The header and one line per unit interface, with the configuration it reports.
void WriteUnitCsv(std::ostream& out, std::span<const FoundUnit> units);

/// A unit interface as a JSON object: id, dhcp, ip, netmask, gateway, name, idx, via, from.
Json UnitJson(const FoundUnit& unit);

/// What a unit interface reports, in words: "DHCP" or "10.0.0.5 255.255.255.0 gateway 10.0.0.1".
std::string ReportedConfiguration(const UnitFields& fields);

}  // namespace quernet::cli
