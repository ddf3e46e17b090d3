#pragma once
// Dotted IPv4 addresses ("192.168.1.10"): as units write them in their replies, and as the
// program and its tools print them (as people enter them: AddressEntry.h). Addresses are in host
// byte order, the first field highest.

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

/// "a.b.c.d", each field in decimal without leading zeros.
std::string DottedAddress(std::uint32_t address);

}  // namespace quernet
