#include "DottedAddress.h"

namespace quernet {
namespace {

constexpr int FIELDS = 4;
constexpr std::size_t MAX_ENTERED_DIGITS = 3;

/// Hands each of the four digit runs of a dotted text to `field` in order; false when the text
/// is not four non-empty runs of decimal digits joined by dots, or when `field` refuses a run.
template <class Field>
bool ForEachField(std::string_view text, Field&& field) {
    for (int index = 0; index < FIELDS; ++index) {
        if (index > 0) {
            if (!text.starts_with('.')) {
                return false;
            }
            text.remove_prefix(1);
        }
        const std::string_view digits = text.substr(0, text.find_first_not_of("0123456789"));
        if (digits.empty() || !field(index, digits)) {
            return false;
        }
        text.remove_prefix(digits.size());
    }
    return text.empty();
}

}  // namespace

std::optional<std::uint32_t> ParseUnitAddress(std::string_view text) {
    std::uint32_t address = 0;
    const bool parsed = ForEachField(text, [&address](int /*index*/, std::string_view digits) {
        unsigned low8 = 0;
        for (const char digit : digits) {
            low8 = (low8 * 10 + static_cast<unsigned>(digit - '0')) & 0xFFU;
        }
        address = address << 8 | low8;
        return true;
    });
    return parsed ? std::optional(address) : std::nullopt;
}

std::optional<std::array<unsigned, 4>> ParseEnteredAddress(std::string_view text) {
    std::array<unsigned, 4> fields{};
    const bool parsed = ForEachField(text, [&fields](int index, std::string_view digits) {
        if (digits.size() > MAX_ENTERED_DIGITS) {
            return false;
        }
        unsigned& value = fields[static_cast<std::size_t>(index)];
        for (const char digit : digits) {
            value = value * 10 + static_cast<unsigned>(digit - '0');
        }
        return true;
    });
    return parsed ? std::optional(fields) : std::nullopt;
}

std::string DottedAddress(std::uint32_t address) {
    return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFFU) + '.' +
           std::to_string((address >> 8) & 0xFFU) + '.' + std::to_string(address & 0xFFU);
}

}  // namespace quernet
