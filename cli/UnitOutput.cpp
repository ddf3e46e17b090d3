#include "UnitOutput.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <vector>

#include "AddressEntry.h"

namespace quernet::cli {
namespace {

// Objects keep their keys in the order they were given.
using Json = nlohmann::ordered_json;

/// Each byte as the character of that number, in UTF-8.
std::string Latin1ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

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
    return unit.via + ' ' + DottedAddress(unit.viaAddress);
}

/// Characters as a terminal shows them: each UTF-8 sequence takes one column.
std::size_t Width(std::string_view text) {
    std::size_t width = 0;
    for (const char c : text) {
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return width;
}

/// A CSV field, quoted when it must be.
std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos && !text.starts_with(' ') &&
        !text.ends_with(' ')) {
        return std::string(text);
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

}  // namespace

std::string ShownText(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // C0, DEL and C1 controls could move the cursor or start an escape sequence.
        if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        } else {
            text += Latin1ToUtf8(std::string_view(&c, 1));
        }
    }
    return text;
}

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

std::string JsonLine(const Json& value) {
    // Interface names are the system's bytes; one that is not UTF-8 must not end the output.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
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
        out << CsvField(Latin1ToUtf8(fields.id)) << ',' << CsvField(Latin1ToUtf8(fields.dhcp));
        for (const std::string* address : {&fields.ip, &fields.netmask, &fields.gateway}) {
            out << ',' << Address(*address).value_or("");
        }
        out << ',' << CsvField(Latin1ToUtf8(fields.idx)) << '\n';
    }
}

void WriteAlignedTable(std::ostream& out, const std::vector<std::vector<std::string>>& lines) {
    std::vector<std::size_t> widths;
    for (const auto& line : lines) {
        widths.resize(std::max(widths.size(), line.size()));
        for (std::size_t column = 0; column < line.size(); ++column) {
            widths[column] = std::max(widths[column], Width(line[column]));
        }
    }
    for (const auto& line : lines) {
        std::string text;
        for (std::size_t column = 0; column < line.size(); ++column) {
            text += line[column];
            if (column + 1 < line.size()) {
                text.append(widths[column] - Width(line[column]) + 2, ' ');
            }
        }
        out << text << '\n';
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
