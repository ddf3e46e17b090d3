#include "DisplayRow.h"

#include <array>
#include <utility>

#include "UnitFields.h"

namespace quernet {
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
// moved column now begins. Each blank widens the text, so the count is first estimated from the
// width of one blank and then settled by measuring: a few measurements instead of one per blank.
// The blanks measured are put into the row itself, so that each measured text is a start of the
// row. A blank that adds no width ends the step: it never would.
std::size_t PushColumnPast(std::string& row, std::size_t p, int threshold, const TextWidth& width) {
    std::size_t inserted = 0;
    const auto widthWith = [&](std::size_t blanks) {
        if (blanks > inserted) {
            row.insert(p + inserted, blanks - inserted, ' ');
            inserted = blanks;
        }
        return width(std::string_view{row}.substr(0, p + blanks));
    };
    std::size_t blanks = 0;
    const int unmoved = widthWith(0);
    const int blankWidth = unmoved > threshold ? 0 : widthWith(1) - unmoved;
    if (blankWidth > 0) {
        blanks = static_cast<std::size_t>((threshold - unmoved) / blankWidth) + 1;
        while (blanks > 1 && widthWith(blanks - 1) > threshold) {
            --blanks;
        }
        for (int measured = widthWith(blanks); measured <= threshold;) {
            const int widened = widthWith(blanks + 1);
            if (widened <= measured) {
                break;
            }
            ++blanks;
            measured = widened;
        }
    }
    row.erase(p + blanks, inserted - blanks);
    return p + blanks;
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

std::optional<SelectedUnitFields> CutDisplayRow(std::string_view row) {
    quernet::UnitFields unit = quernet::CutUnitRow(row);
    if (!unit.complete) {
        return std::nullopt;
    }
    return SelectedUnitFields{
        std::move(unit.id),      std::move(unit.dhcp), std::move(unit.ip), std::move(unit.netmask),
        std::move(unit.gateway), std::move(unit.name), std::move(unit.idx)};
}

}  // namespace quernet
