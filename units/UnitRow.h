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
/// The same into `row`, whose storage it reuses.
void NormaliseReply(std::string_view datagram, std::string& row);

/// The Idx of a row, its last character: '1' or '2' for a unit's first or second interface,
/// '-' when the reply told none; NUL for an empty text.
char UnitIdx(std::string_view row);

/// The hexadecimal number at the start of the row (after white space, with an optional sign and
/// "0x"), as unsigned 32 bits; 0 when the row does not begin with one.
std::uint32_t UnitKey(std::string_view row);

/// Orders the list by unit key, a unit's second interface ahead of its first: exactly as n passes
/// of exchanging neighbours would (n the number of rows), in O(n log n).
void SortUnitRows(UnitList& list);

/// The order SortUnitRows gives rows, worked out from what it looks at in each row as the rows
/// come: for a caller that keeps something of its own for each row, in order of arrival.
class UnitRowOrder {
  public:
    void Add(std::string_view row);
    /// The arrival indices of the rows added, in the sorted list's order.
    std::vector<std::size_t> Order() const;

  private:
    std::vector<std::uint32_t> keys_;
    std::vector<bool> secondInterface_;
};

}  // namespace quernet
