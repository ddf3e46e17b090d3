#pragma once
// Unit replies for tests, built the way units build them: a main text (ID, DHCP flag, IP address,
// netmask and gateway each filled to 15 characters, name), then the index part of the interface;
// and the unit rows a discovery run keeps for them. The one place tests build replies and rows.

#include <cstddef>
#include <string>
#include <string_view>

namespace quernet::test {

/// What a unit puts after the main text of its interface `number` (counted from 0): NUL, a blank,
/// the number's digit, NUL.
std::string IndexPart(int number);
inline const std::string FIRST_INTERFACE = IndexPart(0);
inline const std::string SECOND_INTERFACE = IndexPart(1);

/// UnitAnswer::interface of a reply without an index part.
inline constexpr int NO_INDEX_PART = -1;

/// Where the blanks go that fill an address to its field: units put them after it, some before.
enum class Padding { After, Before };

/// What a unit tells of one of its interfaces; by default the "Lab bench" unit's first one.
struct UnitAnswer {
    std::string id = "0A1B2C";
    char dhcp = '0';
    std::string ip = "10.0.0.10";
    std::string netmask = "255.255.255.0";
    std::string gateway = "10.0.0.254";
    std::string name = "Lab bench";
    int interface = 0;  // counted from 0, or NO_INDEX_PART
    Padding padding = Padding::After;
};

/// An address filled with blanks to the 15 characters of its field.
std::string AddressField(std::string_view address, Padding padding = Padding::After);

/// ID, DHCP flag, the three address fields and the name, a blank between each.
std::string MainText(const UnitAnswer& unit);

/// The main text and the index part.
std::string Reply(const UnitAnswer& unit);

/// The unit row a discovery run keeps for Reply(unit): the main text, a blank and the Idx ("1"
/// for the first interface, "2" for the second, "-" for none told).
std::string Row(const UnitAnswer& unit);

/// The reply of the "Lab bench" unit with this DHCP flag and index part ("" for a reply without
/// one).
std::string UnitReply(char dhcp, std::string_view indexPart);

/// The ID of numbered unit n: six upper-case hexadecimal digits.
std::string Id(unsigned n);

/// The main text of numbered unit n (10.0.0.50/8, named "unit"); when `length` is given, cut to
/// it or its name filled up to it with 'x'.
std::string NumberedMainText(unsigned n, std::size_t length = 0);

/// A reply from the first interface of numbered unit n, `length` bytes long when that is given.
std::string Reply(unsigned n, std::size_t length = 0);

/// The unit row a discovery run keeps for Reply(n, length).
std::string Row(unsigned n, std::size_t length = 0);

/// A reply of numbered unit n whose unit row is `rowLength` characters long.
std::string ReplyWithRowLength(unsigned n, std::size_t rowLength);

}  // namespace quernet::test
