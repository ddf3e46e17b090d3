/*
 * Sorts interface entries into those that get an endpoint and those that do not, in one pass where
 * the first matching reason wins. Only accepted addresses enter `chosen`, so a refused entry does
 * not block a later one with the same address.
 */
#include "InterfaceChoice.h"

#include <algorithm>

namespace quernet {

std::vector<std::optional<NotProbed>> ChooseInterfaces(std::span<const InterfaceEntry> table) {
    std::vector<std::optional<NotProbed>> choices;
    choices.reserve(table.size());
    std::vector<Ipv4Address> chosen;
    for (const InterfaceEntry& entry : table) {
        const InterfaceState& state = entry.state;
        if (!entry.address) {
            choices.emplace_back(NotProbed::NoAddress);
        } else if (!state.up) {
            choices.emplace_back(NotProbed::Down);
        } else if (!state.broadcast && !state.loopback) {
            choices.emplace_back(NotProbed::NotBroadcast);
        } else if (std::find(chosen.begin(), chosen.end(), *entry.address) != chosen.end()) {
            // Tested before the limit, so a repeated address is SameAddress even when `chosen` is
            // full.
            choices.emplace_back(NotProbed::SameAddress);
        } else if (chosen.size() == MAX_INTERFACES) {
            choices.emplace_back(NotProbed::OverLimit);
        } else {
            chosen.push_back(*entry.address);
            choices.emplace_back(std::nullopt);
        }
    }
    return choices;
}

}  // namespace quernet
