#include "DisplayRow.h"

#include <array>

namespace {

// Where the address columns of a unit row begin, right to left so that closing up one column
// leaves the positions still to be treated where they were.
constexpr std::array<std::size_t, 3> ADDRESS_COLUMNS_RIGHT_TO_LEFT = {41, 25, 9};

// Each step moves one column (DHCP, IP address, netmask, gateway, name) until the text in
// front of it is wider than its threshold in pixels; the header labels stand there.
constexpr std::array<int, 5> COLUMN_THRESHOLDS = {64, 119, 249, 379, 509};
constexpr std::size_t DHCP_COLUMN = 7;

void CloseUpAddressColumns(std::string& row) {
    for (std::size_t column : ADDRESS_COLUMNS_RIGHT_TO_LEFT) {
        while (column < row.size() && row[column] == ' ') {
            row.erase(column, 1);
        }
    }
}

// Inserts blanks at `p` until the text left of it is wider than `threshold`; returns where the
// moved column now begins. A blank that adds no width ends the step: it never would.
std::size_t PushColumnPast(std::string& row, std::size_t p, int threshold, const TextWidth& width) {
    int measured = width(std::string_view(row).substr(0, p));
    while (measured <= threshold) {
        row.insert(p, 1, ' ');
        const int widened = width(std::string_view(row).substr(0, p + 1));
        if (widened <= measured) {
            row.erase(p, 1);
            break;
        }
        ++p;
        measured = widened;
    }
    return p;
}

}  // namespace

std::string MakeDisplayRow(std::string_view unitRow, const TextWidth& width) {
    std::string row(unitRow);
    CloseUpAddressColumns(row);
    std::size_t columnStart = DHCP_COLUMN;
    for (std::size_t step = 0; step < COLUMN_THRESHOLDS.size(); ++step) {
        if (step > 0) {
            // The next column begins one past the blank that ends the column just moved; blanks
            // still in front of that column (an address padded on its right) only offset it.
            // A row without a blank after its previous column keeps the alignment it has.
            const std::size_t blank = row.find(' ', row.find_first_not_of(' ', columnStart));
            if (blank == std::string::npos) {
                break;
            }
            columnStart = blank + 1;
        }
        columnStart = PushColumnPast(row, columnStart, COLUMN_THRESHOLDS[step], width);
    }
    return row;
}

namespace {

std::size_t SkipBlanks(std::string_view row, std::size_t cursor) {
    while (cursor < row.size() && row[cursor] == ' ') {
        ++cursor;
    }
    return cursor;
}

}  // namespace

std::optional<SelectedUnitFields> CutDisplayRow(std::string_view row) {
    SelectedUnitFields unit;
    unit.id = std::string(row.substr(0, 6));

    std::size_t cursor = 6;
    for (std::string* field : {&unit.dhcp, &unit.ip, &unit.netmask, &unit.gateway}) {
        cursor = SkipBlanks(row, cursor);
        const std::size_t blank = row.find(' ', cursor);
        if (blank == std::string_view::npos) {
            return std::nullopt;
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
    unit.idx = std::string(row.substr(row.size() - 1));
    return unit;
}
