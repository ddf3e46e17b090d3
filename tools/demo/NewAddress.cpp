/*
 * Parses the whole text as four decimal octets, then rebuilds the address with another last octet.
 */
#include "NewAddress.h"

#include <array>
#include <charconv>

namespace quernet::demo {

std::optional<std::string> NewFixedAddress(std::string_view shownIp) {
    std::array<unsigned, 4> octets{};
    const char* next = shownIp.data();
    const char* const end = shownIp.data() + shownIp.size();
    for (std::size_t i = 0; i < octets.size(); ++i) {
        // The end is tested before the dot is read and stepped over, so a short text such as 10.0
        // is refused without reading past the view.
        if (i > 0 && (next == end || *next++ != '.')) {
            return std::nullopt;
        }
        const auto [after, error] = std::from_chars(next, end, octets[i]);
        if (error != std::errc{} || octets[i] > 255) {
            return std::nullopt;
        }
        next = after;
    }
    if (next != end) {
        return std::nullopt;
    }
    const unsigned host = octets[3] == 200 ? 201 : 200;
    return std::to_string(octets[0]) + '.' + std::to_string(octets[1]) + '.' +
           std::to_string(octets[2]) + '.' + std::to_string(host);
}

}  // namespace quernet::demo
