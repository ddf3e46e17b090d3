#pragma once
// The replies of the unit that the tests of "Send" choose and send a new configuration to.

#include <string>
#include <string_view>

namespace quernet::test {

/// A unit's reply: ID 0A1B2C with this DHCP flag, and the index part of its interface
/// ("\0 0\0" for the first, "\0 1\0" for the second, "" for none).
inline std::string UnitReply(char dhcp, std::string_view indexPart) {
    return std::string("0A1B2C ") + dhcp +
           " 10.0.0.10       255.255.255.0   10.0.0.254      Lab bench" + std::string(indexPart);
}
inline const std::string FIRST_INTERFACE("\0 0\0", 4);
inline const std::string SECOND_INTERFACE("\0 1\0", 4);

}  // namespace quernet::test
