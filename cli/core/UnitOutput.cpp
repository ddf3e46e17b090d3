/*
 * Writes found unit interfaces as an aligned table, JSON Lines or CSV. Each writer cuts the unit's
 * row into fields and takes the conflicts and reaches from spans that run parallel to the units.
 * The formats differ in how they treat what is missing or unreadable: the table shows "?" or the
 * unit's own text, JSON gives null for addresses, and CSV leaves the address cell empty. Text for
 * people goes through ShownText or ShownUtf8, while JSON and CSV get the unit's text converted
 * from Latin-1 to UTF-8.
 */
#include "UnitOutput.h"

#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "AddressEntry.h"
#include "Csv.h"
#include "ShownText.h"
#include "Table.h"

namespace quernet::cli {
namespace {

/// An address the unit reported, dotted without leading zeros; nullopt when the text is none.
std::optional<std::string> Address(std::string_view text) {
    const auto address = ParseUnitAddress(text);
    return address ? std::optional(DottedAddress(*address)) : std::nullopt;
}

/// A field for people; "?" where the row ended before it.
std::string ShownField(std::string_view text) {
    return text.empty() ? "?" : ShownText(text);
}

/// An address for people: dotted when it is one, else the unit's text as it is.
std::string ShownAddress(std::string_view text) {
    // Text that is no address is still shown, so that a person can see what the unit sent; "?" is
    // left for an empty field.
    return Address(text).value_or(ShownField(text));
}

std::string Via(const FoundUnit& unit) {
    return ShownUtf8(unit.via) + ' ' + DottedAddress(unit.viaAddress);
}

/// "-", or the other holders, blank-separated: "0A1B2C this computer", "100001 100002 100003
/// +46 more".
std::string ConflictColumn(const Conflict& conflict) {
    if (conflict.count == 0) {
        return "-";
    }
    std::string text;
    for (const AddressHolder& holder : conflict.named) {
        text += (text.empty() ? "" : " ") + ShownUtf8(HolderMark(holder));
    }
    // The test also keeps the unsigned subtraction from wrapping when all holders are named.
    if (conflict.count > conflict.named.size()) {
        text += " +" + std::to_string(conflict.count - conflict.named.size()) + " more";
    }
    return text;
}

}  // namespace

Json UnitJson(const FoundUnit& unit) {
    const UnitFields fields = unit.Fields();
    // Gives both outcomes the one type Json, which the conditional operator needs.
    const auto orNull = [](const std::optional<std::string>& text) {
        return text ? Json(*text) : Json(nullptr);
    };
    Json object = Json::object();
    object["id"] = Latin1ToUtf8(fields.id);
    // Three outcomes: anything but "1" or "0" becomes null rather than passing for off.
    object["dhcp"] = fields.dhcp == "1" ? Json(true) : fields.dhcp == "0" ? Json(false) : Json();
    object["ip"] = orNull(Address(fields.ip));
    object["netmask"] = orNull(Address(fields.netmask));
    object["gateway"] = orNull(Address(fields.gateway));
    // Null marks a row that is not complete, so that a unit whose name is truly empty can be told
    // from it by its empty string.
    object["name"] = fields.complete ? Json(Latin1ToUtf8(fields.name)) : Json();
    object["idx"] = Latin1ToUtf8(fields.idx);
    object["via"] = {{"interface", unit.via}, {"address", DottedAddress(unit.viaAddress)}};
    object["from"] = DottedAddress(unit.from);
    return object;
}

void WriteUnitJsonLines(std::ostream& out, std::span<const FoundUnit> units,
                        std::span<const Conflict> conflicts, std::span<const Reach> reaches) {
    // `conflicts` and `reaches` are read at the unit's own index without a check, so each needs at
    // least as many entries as `units`.
    for (std::size_t i = 0; i < units.size(); ++i) {
        Json object = UnitJson(units[i]);
        object["conflicts"] = Json::array();
        for (const AddressHolder& holder : conflicts[i].named) {
            object["conflicts"].push_back(HolderMark(holder));
        }
        // Can be more than the length of "conflicts": with 49 other holders and three named, the
        // array has three entries and this says 49.
        object["conflict_count"] = conflicts[i].count;
        object["reach"] =
            reaches[i] == Reach::Unknown ? Json() : Json(std::string(ReachWord(reaches[i])));
        out << JsonLine(object) << '\n';
    }
}

// The cells must keep the order of UNIT_CSV_HEADER: id, name, the four of the configuration, idx,
// via. The configuration comes from the caller and not from the unit's row, so a line can carry
// settings other than those the unit reports. Cells in `more` need headings that the caller adds
// to its header.
void WriteUnitCsvLine(std::ostream& out, const FoundUnit& unit,
                      const CsvConfiguration& configuration,
                      std::span<const std::string_view> more) {
    const UnitFields fields = unit.Fields();
    out << CsvCell(Latin1ToUtf8(fields.id)) << ',' << CsvCell(Latin1ToUtf8(fields.name));
    for (const std::string* text :
         {&configuration.dhcp, &configuration.ip, &configuration.netmask, &configuration.gateway}) {
        out << ',' << CsvCell(*text);
    }
    out << ',' << CsvCell(Latin1ToUtf8(fields.idx)) << ',' << CsvCell(unit.via);
    for (const std::string_view cell : more) {
        out << ',' << CsvCell(cell);
    }
    out << '\n';
}

void WriteUnitCsv(std::ostream& out, std::span<const FoundUnit> units,
                  std::span<const Reach> reaches) {
    // The extra column stands last, so the shared columns keep their places.
    out << UNIT_CSV_HEADER << ",reach\n";
    for (std::size_t i = 0; i < units.size(); ++i) {
        const UnitFields fields = units[i].Fields();
        // An unknown reach is an empty cell here, while the table prints ReachWord's word for it.
        const std::string_view reach[] = {reaches[i] == Reach::Unknown ? ""
                                                                       : ReachWord(reaches[i])};
        WriteUnitCsvLine(
            out, units[i],
            {Latin1ToUtf8(fields.dhcp), Address(fields.ip).value_or(""),
             Address(fields.netmask).value_or(""), Address(fields.gateway).value_or("")},
            reach);
    }
}

void WriteUnitTable(std::ostream& out, std::span<const FoundUnit> units,
                    std::span<const Conflict> conflicts, std::span<const Reach> reaches) {
    // The header is the first line of the table, and the cells of each unit below must follow its
    // order. NAME is last.
    std::vector<std::vector<std::string>> lines{{"ID", "DHCP", "IP", "NETMASK", "GATEWAY", "IDX",
                                                 "VIA", "FROM", "CONFLICT", "REACH", "NAME"}};
    lines.reserve(units.size() + 1);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const FoundUnit& unit = units[i];
        const UnitFields fields = unit.Fields();
        lines.push_back({ShownText(fields.id), ShownField(fields.dhcp), ShownAddress(fields.ip),
                         ShownAddress(fields.netmask), ShownAddress(fields.gateway),
                         ShownText(fields.idx), Via(unit), DottedAddress(unit.from),
                         ConflictColumn(conflicts[i]), std::string(ReachWord(reaches[i])),
                         fields.complete ? ShownText(fields.name) : "?"});
    }
    WriteAlignedTable(out, lines);
}

std::string ReportedConfiguration(const UnitFields& fields) {
    return "dhcp " + ShownField(fields.dhcp) + ", ip " + ShownAddress(fields.ip) + ", netmask " +
           ShownAddress(fields.netmask) + ", gateway " + ShownAddress(fields.gateway);
}

}  // namespace quernet::cli
