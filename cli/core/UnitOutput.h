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
#include "Reach.h"

namespace quernet::cli {

/// The other holders of an address that find names beside a unit interface before it only
/// counts the rest: fifty units at one factory address should not make each line fifty wide.
inline constexpr std::size_t CONFLICTS_NAMED = 3;

/// A header and one aligned line per unit interface; CONFLICT names the other holders of the
/// address it reports, REACH how this computer reaches it (`conflicts` and `reaches` have one
/// entry per unit interface).
void WriteUnitTable(std::ostream& out, std::span<const FoundUnit> units,
                    std::span<const Conflict> conflicts, std::span<const Reach> reaches);

/// One JSON object per line and unit interface, with "conflicts" (the other holders of the
/// address it reports that `conflicts` names), "conflict_count" (how many there are) and "reach"
/// (null when unknown).
void WriteUnitJsonLines(std::ostream& out, std::span<const FoundUnit> units,
                        std::span<const Conflict> conflicts, std::span<const Reach> reaches);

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
/// it answered on, and a configuration; then `more` cells, if any.
void WriteUnitCsvLine(std::ostream& out, const FoundUnit& unit,
                      const CsvConfiguration& configuration,
                      std::span<const std::string_view> more = {});

/// The header, with the column reach after those apply reads, and one line per unit interface,
/// with the configuration it reports and its reach (empty when unknown).
void WriteUnitCsv(std::ostream& out, std::span<const FoundUnit> units,
                  std::span<const Reach> reaches);

/// A unit interface as a JSON object: id, dhcp, ip, netmask, gateway, name, idx, via, from.
Json UnitJson(const FoundUnit& unit);

/// What a unit interface reports, in words: "DHCP" or "10.0.0.5 255.255.255.0 gateway 10.0.0.1".
std::string ReportedConfiguration(const UnitFields& fields);

}  // namespace quernet::cli
