#pragma once
// Unit rows: the normalised text of one unit reply, and the found-units list that holds them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quernet {

/// Two replies are the same unit interface when they agree on this many leading characters
/// (ID, DHCP flag and the whole IP address field) and on their Idx.
inline constexpr std::size_t DUPLICATE_PREFIX_LEN = 24;

/// The found-units list: unit rows in order of arrival, then in order of unit key.
using UnitList = std::vector<std::string>;

/// Turns the bytes of one received datagram (1 to MAX_REPLY_LEN bytes, any values) into a
/// unit row: six ID characters, a blank, the unit's text as received, a blank and the Idx.
std::string NormaliseReply(std::string_view datagram);

/// The hexadecimal number at the start of the row (after white space, with an optional sign and
/// "0x"), as unsigned 32 bits; 0 when the row does not begin with one.
std::uint32_t UnitKey(std::string_view row);

/// Whether an earlier row of the list is the same unit interface as `row`.
bool IsDuplicateRow(std::string_view row, const UnitList& list);

/// Appends `row` unless it is a duplicate; returns whether it was appended.
bool AppendUnitRow(UnitList& list, std::string row);

/// Orders the list by unit key, a unit's second interface ahead of its first.
void SortUnitRows(UnitList& list);

}  // namespace quernet
