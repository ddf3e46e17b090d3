#include "UnitFields.h"

#include "UnitProtocol.h"

namespace quernet {
namespace {

std::size_t SkipBlanks(std::string_view row, std::size_t cursor) {
    while (cursor < row.size() && row[cursor] == ' ') {
        ++cursor;
    }
    return cursor;
}

}  // namespace

UnitFields CutUnitRow(std::string_view row) {
    UnitFields unit;
    unit.id = std::string(row.substr(0, UNIT_ID_LEN));
    unit.idx = std::string(row.substr(row.empty() ? 0 : row.size() - 1));

    std::size_t cursor = UNIT_ID_LEN;
    for (std::string* field : {&unit.dhcp, &unit.ip, &unit.netmask, &unit.gateway}) {
        cursor = SkipBlanks(row, cursor);
        const std::size_t blank = row.find(' ', cursor);
        if (blank == std::string_view::npos) {
            return unit;
        }
        *field = std::string(row.substr(cursor, blank - cursor));
        cursor = blank;
    }

    // The final character is the Idx; the blanks in front of it never belong to the name.
    const std::size_t nameStart = SkipBlanks(row, cursor);
    std::size_t nameEnd = row.size() - 1;  // one past the name's last character
    while (nameEnd > nameStart && row[nameEnd - 1] == ' ') {
        --nameEnd;
    }
    if (nameEnd > nameStart) {
        unit.name = std::string(row.substr(nameStart, nameEnd - nameStart));
    }
    unit.complete = true;
    return unit;
}

}  // namespace quernet
