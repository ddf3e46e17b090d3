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
    return Address(text).value_or(ShownField(text));
}

std::string Via(const FoundUnit& unit) {
    return ShownUtf8(unit.via) + ' ' + DottedAddress(unit.viaAddress);
}

}  // namespace

Json UnitJson(const FoundUnit& unit) {
    const UnitFields fields = unit.Fields();
    const auto orNull = [](const std::optional<std::string>& text) {
        return text ? Json(*text) : Json(nullptr);
    };
    Json object = Json::object();
    object["id"] = Latin1ToUtf8(fields.id);
    object["dhcp"] = fields.dhcp == "1" ? Json(true) : fields.dhcp == "0" ? Json(false) : Json();
    object["ip"] = orNull(Address(fields.ip));
    object["netmask"] = orNull(Address(fields.netmask));
    object["gateway"] = orNull(Address(fields.gateway));
    object["name"] = fields.complete ? Json(Latin1ToUtf8(fields.name)) : Json();
    object["idx"] = Latin1ToUtf8(fields.idx);
    object["via"] = {{"interface", unit.via}, {"address", DottedAddress(unit.viaAddress)}};
    object["from"] = DottedAddress(unit.from);
    return object;
}

void WriteUnitJsonLines(std::ostream& out, std::span<const FoundUnit> units) {
    for (const FoundUnit& unit : units) {
        out << JsonLine(UnitJson(unit)) << '\n';
    }
}

void WriteUnitCsv(std::ostream& out, std::span<const FoundUnit> units) {
    out << "id,dhcp,ip,netmask,gateway,idx\n";
    for (const FoundUnit& unit : units) {
        const UnitFields fields = unit.Fields();
        out << CsvCell(Latin1ToUtf8(fields.id)) << ',' << CsvCell(Latin1ToUtf8(fields.dhcp));
        for (const std::string* address : {&fields.ip, &fields.netmask, &fields.gateway}) {
            out << ',' << Address(*address).value_or("");
        }
        out << ',' << CsvCell(Latin1ToUtf8(fields.idx)) << '\n';
    }
}

void WriteUnitTable(std::ostream& out, std::span<const FoundUnit> units) {
    std::vector<std::vector<std::string>> lines{
        {"ID", "DHCP", "IP", "NETMASK", "GATEWAY", "IDX", "VIA", "FROM", "NAME"}};
    lines.reserve(units.size() + 1);
    for (const FoundUnit& unit : units) {
        const UnitFields fields = unit.Fields();
        lines.push_back({ShownText(fields.id), ShownField(fields.dhcp), ShownAddress(fields.ip),
                         ShownAddress(fields.netmask), ShownAddress(fields.gateway),
                         ShownText(fields.idx), Via(unit), DottedAddress(unit.from),
                         fields.complete ? ShownText(fields.name) : "?"});
    }
    WriteAlignedTable(out, lines);
}

std::string ReportedConfiguration(const UnitFields& fields) {
    return "dhcp " + ShownField(fields.dhcp) + ", ip " + ShownAddress(fields.ip) + ", netmask " +
           ShownAddress(fields.netmask) + ", gateway " + ShownAddress(fields.gateway);
}

}  // namespace quernet::cli
