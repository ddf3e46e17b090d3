#pragma once
// Unit replies for tests, built the way units build them: a main text (ID, DHCP flag, IP address,
// netmask and gateway each padded to 15 characters, name), then the index part of the interface.

#include <cstddef>
#include <string>
#include <string_view>

namespace quernet::test {

/// What a unit puts after the main text of its interface `number` (counted from 0): NUL, a blank,
/// the number's digit, NUL.
std::string IndexPart(int number);
inline const std::string FIRST_INTERFACE = IndexPart(0);
inline const std::string SECOND_INTERFACE = IndexPart(1);

/// The reply of the "Lab bench" unit (ID 0A1B2C, 10.0.0.10/24, gateway 10.0.0.254) with this DHCP
/// flag and index part ("" for a reply without one).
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
