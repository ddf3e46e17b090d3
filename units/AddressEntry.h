#pragma once
// Addresses as a user enters them, and the rules "Send" applies to the three addresses of a new
// configuration. The window's address controls and the command line share them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DottedAddress.h"

namespace quernet {

inline constexpr int ADDRESS_FIELDS = 4;

/// An address as a person enters it: four fields, each blank or a number of one to three digits.
struct AddressEntry {
    int filled = 0;                                // fields that are not blank
    std::array<unsigned, ADDRESS_FIELDS> field{};  // as written, 0 to 999; a blank reads as 0
};

/// Typed text as an entry: up to four fields separated by dots, each empty (blank) or one to
/// three decimal digits; fields missing at the end are blank ("" is a blank entry). Whether a
/// field over 255 is refused or taken as 255 is the reader's rule. nullopt for any other text.
std::optional<AddressEntry> ParseAddressEntry(std::string_view text);

/// The address of an entry whose four fields are filled and at most 255; nullopt otherwise.
std::optional<std::uint32_t> FullAddress(const AddressEntry& entry);

/// Typed text that is a whole address: ParseAddressEntry, then FullAddress.
std::optional<std::uint32_t> ParseFullAddress(std::string_view text);

/// The entry of a new configuration that "Send" refuses.
enum class WrongEntry { None, Ip, Netmask, Gateway };

/// The dotted address texts ("%u.%u.%u.%u") that "Send" passes on.
struct NewAddresses {
    std::string ip;
    std::string netmask;
    std::string gateway;
};

/// Reads IP address, netmask and gateway in this order into `texts` and names the first wrong
/// one: IP address and netmask need all four fields, the gateway all or none (then 0.0.0.0), and
/// no field over 255. An entry that could not be read at all (nullopt) is wrong.
WrongEntry ReadNewAddresses(const std::optional<AddressEntry>& ip,
                            const std::optional<AddressEntry>& netmask,
                            const std::optional<AddressEntry>& gateway, NewAddresses& texts);

}  // namespace quernet
