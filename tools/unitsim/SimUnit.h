#pragma once
// A simulated unit: its configuration as it shows it, and the faults it is told to commit.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quernet::sim {

/// What a unit can be told to get wrong.
enum class Fault : unsigned {
    Oversize = 1U << 0,        // a reply longer than MAX_REPLY_LEN
    Empty = 1U << 1,           // an empty datagram
    NoIndex = 1U << 2,         // no NUL and index part after the main text
    ShortIndex = 1U << 3,      // an index part of one character
    LongIndex = 1U << 4,       // an index part of several characters ending in blank and digit
    MissingFields = 1U << 5,   // only ID, DHCP flag and IP address
    OddName = 1U << 6,         // a name with control, non-ASCII and markup bytes
    IgnoreCommands = 1U << 7,  // carries out no configuration command (and is not silenced)
};

/// A set of faults: the bits of the Fault values it holds.
using Faults = unsigned;

/// The set with `fault` added.
constexpr Faults operator|(Faults faults, Fault fault) {
    return faults | static_cast<unsigned>(fault);
}

constexpr bool HasFault(Faults faults, Fault fault) {
    return (faults & static_cast<unsigned>(fault)) != 0;
}

/// Parses a comma-separated list of fault names (oversize, empty, no-index, short-index,
/// long-index, missing-fields, odd-name, ignore-commands); nullopt on an unknown name.
std::optional<Faults> ParseFaults(std::string_view list);

/// The addresses of one network interface of a unit, host byte order.
struct Interface {
    std::uint32_t ip = 0;
    std::uint32_t mask = 0;
    std::uint32_t gw = 0;
};

struct SimUnit {
    std::string id;  // hexadecimal, any length from 1 to 16: short and long IDs are faults too;
                     // any bytes but a blank for a hostile unit
    int dhcp = 0;
    Interface first;
    std::optional<Interface> second;
    std::string name;
    Faults faults = 0;
    std::chrono::milliseconds delay{0};
    // After the simulator's start: when the unit is plugged in and when it is taken away. Before
    // and after, it answers nothing and takes no command.
    std::optional<std::chrono::milliseconds> appear;
    std::optional<std::chrono::milliseconds> leave;
};

/// An address a unit takes: as a person enters it (ParseAddressEntry), four fields, none over 255.
/// The addresses of --unit and those of a command, which the tool sends as the user entered them.
std::optional<std::uint32_t> ParseAddressSetting(std::string_view text);

/// The ID as the tool shows and addresses it: brought to six characters as a reply's ID is.
std::string ShownId(const SimUnit& unit);

/// Parses one unit: blank-separated key=value fields id (required; hexadecimal, or any bytes
/// written with the escapes \t, \r, \n, \e, \xHH and \\ for a hostile unit), dhcp, ip (required),
/// mask, gw, ip2, mask2, gw2 (ip2 makes a second interface), fault, delay, appear and leave (ms;
/// leave after appear) and name, which must come last and takes the rest of the text. On failure
/// returns nullopt and sets `error`.
std::optional<SimUnit> ParseUnitSpec(std::string_view spec, std::string& error);

}  // namespace quernet::sim
