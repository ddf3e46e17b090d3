/*
 * Converts between dotted text and 32-bit IPv4 addresses; the parser eats its view from the front,
 * shifting each field in below the earlier ones, and refuses whatever text is left over.
 */
#include "DottedAddress.h"

namespace quernet {

std::optional<std::uint32_t> ParseUnitAddress(std::string_view text) {
    constexpr int FIELDS = 4;
    std::uint32_t address = 0;
    for (int index = 0; index < FIELDS; ++index) {
        if (index > 0) {
            if (!text.starts_with('.')) {
                return std::nullopt;
            }
            text.remove_prefix(1);
        }
        const std::string_view digits = text.substr(0, text.find_first_not_of("0123456789"));
        if (digits.empty()) {
            return std::nullopt;
        }
        unsigned low8 = 0;
        for (const char digit : digits) {
            // Masking after each digit leaves the same low eight bits as masking the whole number,
            // and no digit run can overflow: "300" goes 3, 30, 44.
            low8 = (low8 * 10 + static_cast<unsigned>(digit - '0')) & 0xFFU;
        }
        address = address << 8 | low8;
        text.remove_prefix(digits.size());
    }
    return text.empty() ? std::optional(address) : std::nullopt;
}

std::string DottedAddress(std::uint32_t address) {
    return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFFU) + '.' +
           std::to_string((address >> 8) & 0xFFU) + '.' + std::to_string(address & 0xFFU);
}

}  // namespace quernet
