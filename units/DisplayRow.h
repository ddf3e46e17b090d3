#pragma once
// Display rows: a unit row as one aligned line of the unit list, and that line cut back into
// the seven fields of the selected unit.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quernet {

/// Pixel width of a text in the list's measuring font.
using TextWidth = std::function<int(std::string_view)>;

/// Rows of this length or shorter lack a gateway column and are not listed.
inline constexpr std::size_t MAX_HIDDEN_ROW_LEN = 41;

inline bool IsShownUnitRow(std::string_view unitRow) {
    return unitRow.size() > MAX_HIDDEN_ROW_LEN;
}

/// The unit row with its address columns closed up and each column pushed right, by inserted
/// blanks, until the text in front of it is wider than that column's pixel threshold.
std::string MakeDisplayRow(std::string_view unitRow, const TextWidth& width);

struct SelectedUnitFields {
    std::string id;
    std::string dhcp;
    std::string ip;
    std::string netmask;
    std::string gateway;
    std::string name;
    std::string idx;
};

/// The seven fields of a display row, or nothing when one of the four fields after the ID is not
/// followed by a blank (a malformed row must not yield a half-read unit).
std::optional<SelectedUnitFields> CutDisplayRow(std::string_view displayRow);

}  // namespace quernet
