/*
 * Turns address entries into 32-bit addresses and dotted texts. Typed text is split at its dots by
 * ParseAddressEntry, with ParseField judging each piece, and FullAddress then packs the four
 * numbers. ReadNewAddresses takes entries already read and applies the rules of a new
 * configuration to them. Blank fields are stored as 0, so the filled count decides whether an
 * address is complete.
 */
#include "AddressEntry.h"

#include <charconv>

namespace quernet {
namespace {

constexpr std::size_t MAX_FIELD_DIGITS = 3;
constexpr unsigned MAX_FIELD_VALUE = 255;

/// One field of typed text.
struct Field {
    bool readable = false;  // empty, or one to three digits
    bool filled = false;    // not empty
    unsigned value = 0;
};

Field ParseField(std::string_view text) {
    if (text.empty()) {
        return {true, false, 0};
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The length test refuses "0001" although its value is 1, and the end test refuses "12a",
    // where the conversion stops early.
    if (text.size() > MAX_FIELD_DIGITS || error != std::errc{} ||
        end != text.data() + text.size()) {
        return {};
    }
    return {true, true, value};
}

/// The dotted text of an entry when its fields are all filled, or blank where that is allowed.
std::optional<std::string> DottedText(const std::optional<AddressEntry>& entry, bool blankAllowed) {
    if (!entry) {
        return std::nullopt;
    }
    // Only a wholly blank entry counts as none; a partly filled one goes on to FullAddress and is
    // refused there.
    if (blankAllowed && entry->filled == 0) {
        return DottedAddress(0);
    }
    const auto address = FullAddress(*entry);
    return address ? std::optional(DottedAddress(*address)) : std::nullopt;
}

}  // namespace

std::optional<AddressEntry> ParseAddressEntry(std::string_view text) {
    AddressEntry entry;
    // For example, "192..1" gives the fields 192, 0, 1, 0 with two filled. "10.0.0." ends the loop
    // with empty text after three fields, leaving the fourth blank.
    for (int index = 0; index < ADDRESS_FIELDS && !text.empty(); ++index) {
        const std::size_t dot = text.find('.');
        const Field field = ParseField(text.substr(0, dot));
        if (!field.readable) {
            return std::nullopt;
        }
        if (field.filled) {
            entry.field[static_cast<std::size_t>(index)] = field.value;
            ++entry.filled;
        }
        if (dot == std::string_view::npos) {
            return entry;
        }
        text.remove_prefix(dot + 1);
        // A dot after the fourth field is refused even when nothing follows it, as in "1.2.3.4.".
        if (index == ADDRESS_FIELDS - 1) {
            return std::nullopt;  // a fifth field
        }
    }
    return entry;
}

std::optional<std::uint32_t> FullAddress(const AddressEntry& entry) {
    std::uint32_t address = 0;
    for (const unsigned field : entry.field) {
        if (field > MAX_FIELD_VALUE) {
            return std::nullopt;
        }
        address = address << 8 | field;
    }
    return entry.filled == ADDRESS_FIELDS ? std::optional(address) : std::nullopt;
}

std::optional<std::uint32_t> ParseFullAddress(std::string_view text) {
    const auto entry = ParseAddressEntry(text);
    return entry ? FullAddress(*entry) : std::nullopt;
}

WrongEntry ReadNewAddresses(const std::optional<AddressEntry>& ip,
                            const std::optional<AddressEntry>& netmask,
                            const std::optional<AddressEntry>& gateway, NewAddresses& texts) {
    struct Rule {
        const std::optional<AddressEntry>& entry;
        bool blankAllowed;
        std::string& text;
        WrongEntry wrong;
    };
    // Each rule refers to its target text, so the loop writes straight into the caller's struct.
    // The order decides which wrong entry is named first.
    const std::array<Rule, 3> rules{{
        {ip, false, texts.ip, WrongEntry::Ip},
        {netmask, false, texts.netmask, WrongEntry::Netmask},
        {gateway, true, texts.gateway, WrongEntry::Gateway},
    }};
    for (const Rule& rule : rules) {
        auto dotted = DottedText(rule.entry, rule.blankAllowed);
        if (!dotted) {
            return rule.wrong;
        }
        // Texts accepted before a wrong entry stay written, so the caller should use them only
        // when the result is None.
        rule.text = std::move(*dotted);
    }
    return WrongEntry::None;
}

}  // namespace quernet
