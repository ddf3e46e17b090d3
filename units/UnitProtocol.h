#pragma once
// What the tool and the units say to each other: shared by the program and the unit simulator.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quernet {

/// Destination port of every probe and configuration command; always sent to 255.255.255.255.
inline constexpr std::uint16_t UNIT_PORT = 8001;

/// The TCP port of a unit's web page.
inline constexpr std::uint16_t UNIT_WEB_PORT = 80;

/// The discovery probe: four bytes, no terminating NUL.
inline constexpr std::string_view PROBE = "0 1 ";

/// A reply longer than this is not a unit's.
inline constexpr std::size_t MAX_REPLY_LEN = 255;

/// A unit ID is this many hexadecimal characters.
inline constexpr std::size_t UNIT_ID_LEN = 6;

/// Closes every command 6: the unit accepts a second-interface command only with it.
inline constexpr std::string_view TRAILER_TOKEN = "QN2I";

}  // namespace quernet
