#pragma once
// Dotted IPv4 addresses ("192.168.1.10"): as units write them in their replies, as people enter
// them, and as the tools print them. Addresses are in host byte order, the first field highest.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quernet {

/// An address as a unit writes it: four decimal numbers of any length joined by dots and nothing
/// else, leading zeros keeping base ten ("192.168.001.010"). Each number gives its field's low
/// eight bits: a unit's text is never refused for a number it should not have sent. nullopt for
/// any other text.
std::optional<std::uint32_t> ParseUnitAddress(std::string_view text);

/// The fields of an address as a person enters it: four runs of one to three decimal digits
/// joined by dots and nothing else. Each field as written, 0 to 999: whether one over 255 is
/// refused or taken as 255 is the reader's rule. nullopt for any other text.
std::optional<std::array<unsigned, 4>> ParseEnteredAddress(std::string_view text);

/// "a.b.c.d", each field in decimal without leading zeros.
std::string DottedAddress(std::uint32_t address);

}  // namespace quernet
