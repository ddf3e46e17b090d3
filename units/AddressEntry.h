#pragma once
// Addresses as a user enters them, and the rules "Send" applies to the three addresses of a new
// configuration. The window's address controls and the command line share them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quernet {

inline constexpr int ADDRESS_FIELDS = 4;

/// An address as entered: four fields, each blank or a number from 0 to 255.
struct AddressEntry {
    int filled = 0;                                    // fields that are not blank
    std::array<std::uint8_t, ADDRESS_FIELDS> field{};  // a blank field reads as 0
};

/// Typed text as an entry: up to four fields separated by dots, each empty (blank) or one to
/// three digits up to 255; fields missing at the end are blank ("" is a blank entry). nullopt
/// for any other text.
std::optional<AddressEntry> ParseAddressEntry(std::string_view text);

/// The dotted address text of an address in host byte order (0x0A000001 is "10.0.0.1").
std::string DottedAddress(std::uint32_t address);

/// The entry of a new configuration that "Send" refuses.
enum class WrongEntry { None, Ip, Netmask, Gateway };

/// The dotted address texts ("%u.%u.%u.%u") that "Send" passes on.
struct NewAddresses {
    std::string ip;
    std::string netmask;
    std::string gateway;
};

/// Reads IP address, netmask and gateway in this order into `texts` and names the first wrong
/// one: IP address and netmask need all four fields, the gateway all or none (then 0.0.0.0).
/// An entry that could not be read at all (nullopt) is wrong.
WrongEntry ReadNewAddresses(const std::optional<AddressEntry>& ip,
                            const std::optional<AddressEntry>& netmask,
                            const std::optional<AddressEntry>& gateway, NewAddresses& texts);

}  // namespace quernet
