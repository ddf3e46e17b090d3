/*
 * Turns the text that describes a simulated unit into a SimUnit. ParseUnitSpec cuts the text at
 * blanks and hands each key=value to SetField, which picks the parser for the value and reports an
 * unusable one. Checks that concern several fields together, such as a leave time after the appear
 * time, wait until the whole text is read, so the keys may come in any order except name, which
 * swallows the rest. On failure the half-filled unit is dropped. ParseAddressSetting also reads
 * the addresses of commands, so both accept the same forms.
 */
#include "SimUnit.h"

#include <algorithm>
#include <charconv>

#include "AddressEntry.h"
#include "UnitProtocol.h"
#include "UnitRow.h"

namespace quernet::sim {
namespace {

constexpr std::size_t MAX_ID_LENGTH = 16;
constexpr unsigned MAX_DELAY_MS = 3'600'000;
constexpr unsigned MAX_APPEAR_MS = 86'400'000;
constexpr std::uint32_t DEFAULT_MASK = 0xFFFFFF00U;

struct FaultName {
    std::string_view name;
    Fault fault;
};

constexpr FaultName FAULT_NAMES[] = {
    {"oversize", Fault::Oversize},    {"empty", Fault::Empty},
    {"no-index", Fault::NoIndex},     {"short-index", Fault::ShortIndex},
    {"long-index", Fault::LongIndex}, {"missing-fields", Fault::MissingFields},
    {"odd-name", Fault::OddName},     {"ignore-commands", Fault::IgnoreCommands},
};

/// Cuts `text` at `separator`: returns the part before it and leaves the rest in `text`.
std::string_view TakeUntil(std::string_view& text, char separator) {
    const std::size_t end = text.find(separator);
    const std::string_view head = text.substr(0, end);
    // Without a separator the rest becomes empty, which ends the loops of the callers. A separator
    // at the very end does the same, so "empty," is a good fault list, while ",empty" starts with
    // an empty name and fails.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    return head;
}

std::optional<unsigned> ParseDecimal(std::string_view text, unsigned max) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is not a digit, so "12ms" is caught by
    // comparing end with the end of the text; a number too large for unsigned is caught by error.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > max) {
        return std::nullopt;
    }
    return value;
}

bool IsHexId(std::string_view id) {
    return !id.empty() && id.size() <= MAX_ID_LENGTH &&
           std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

/// The bytes of an ID written with escapes: \t, \r, \n, \e (escape), \xHH and \\.
std::optional<std::string> Unescape(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        if (++i == text.size()) {
            return std::nullopt;
        }
        switch (text[i]) {
            case 't':
                bytes += '\t';
                break;
            case 'r':
                bytes += '\r';
                break;
            case 'n':
                bytes += '\n';
                break;
            case 'e':
                bytes += '\x1B';
                break;
            case '\\':
                bytes += '\\';
                break;
            case 'x': {
                unsigned byte = 0;
                const char* digits = text.data() + i + 1;
                // At most two characters are offered, so "\x41B" is the byte 0x41 followed by the
                // letter B, and "\x4" at the end fails because end falls short of digits + 2.
                const auto [end, error] = std::from_chars(
                    digits, digits + std::min<std::size_t>(2, text.size() - i - 1), byte, 16);
                if (error != std::errc{} || end != digits + 2) {
                    return std::nullopt;
                }
                bytes += static_cast<char>(byte);
                // Leaves i on the second digit; the loop's own step moves past it.
                i += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return bytes;
}

/// Sets one field of `unit` from key=value; false with `error` set when it is not one.
bool SetField(SimUnit& unit, std::string_view key, std::string_view value, std::string& error) {
    const auto address = [&](std::uint32_t& field) {
        const auto parsed = ParseAddressSetting(value);
        if (parsed) {
            field = *parsed;
        }
        return parsed.has_value();
    };
    auto& second = unit.second;
    // Created by whichever of ip2, mask2 and gw2 comes first, and then shared by the others. If
    // ip2 is missing, its address stays 0 and ParseUnitSpec refuses the unit.
    const auto secondInterface = [&second]() -> Interface& {
        if (!second) {
            second = Interface{0, DEFAULT_MASK, 0};
        }
        return *second;
    };
    bool ok = true;
    if (key == "id" && value.find('\\') != std::string_view::npos) {
        // A hostile unit: its ID holds what the escapes say, control characters and all.
        const std::optional<std::string> bytes = Unescape(value);
        // An escaped blank such as \x20 is refused, since a blank ends the ID in both commands and
        // replies. The limit of 16 counts the resulting bytes, not the characters of the escapes.
        ok = bytes && !bytes->empty() && bytes->size() <= MAX_ID_LENGTH &&
             bytes->find(' ') == std::string::npos;
        unit.id = bytes.value_or(std::string());
    } else if (key == "id") {
        ok = IsHexId(value);
        unit.id = value;
    } else if (key == "dhcp") {
        ok = value == "0" || value == "1";
        unit.dhcp = value == "1" ? 1 : 0;
    } else if (key == "ip") {
        ok = address(unit.first.ip);
    } else if (key == "mask") {
        ok = address(unit.first.mask);
    } else if (key == "gw") {
        ok = address(unit.first.gw);
    } else if (key == "ip2") {
        ok = address(secondInterface().ip);
    } else if (key == "mask2") {
        ok = address(secondInterface().mask);
    } else if (key == "gw2") {
        ok = address(secondInterface().gw);
    } else if (key == "fault") {
        const auto faults = ParseFaults(value);
        ok = faults.has_value();
        // Repeated fault fields add up, whereas for the other keys here the last value wins.
        unit.faults |= faults.value_or(0);
    } else if (key == "delay") {
        const auto ms = ParseDecimal(value, MAX_DELAY_MS);
        ok = ms.has_value();
        unit.delay = std::chrono::milliseconds(ms.value_or(0));
    } else if (key == "appear" || key == "leave") {
        const auto ms = ParseDecimal(value, MAX_APPEAR_MS);
        ok = ms.has_value();
        (key == "appear" ? unit.appear : unit.leave) = std::chrono::milliseconds(ms.value_or(0));
    } else {
        error = "unknown field \"" + std::string(key) + "\"";
        return false;
    }
    if (!ok) {
        error = "bad value for " + std::string(key) + ": \"" + std::string(value) + "\"";
    }
    return ok;
}

}  // namespace

std::optional<Faults> ParseFaults(std::string_view list) {
    Faults faults = 0;
    // An empty list gives the empty set, so "fault=" is accepted.
    while (!list.empty()) {
        const std::string_view name = TakeUntil(list, ',');
        const auto* known = std::find_if(std::begin(FAULT_NAMES), std::end(FAULT_NAMES),
                                         [name](const FaultName& f) { return f.name == name; });
        if (known == std::end(FAULT_NAMES)) {
            return std::nullopt;
        }
        faults = faults | known->fault;
    }
    return faults;
}

std::optional<std::uint32_t> ParseAddressSetting(std::string_view text) {
    const auto entry = ParseAddressEntry(text);
    return entry ? FullAddress(*entry) : std::nullopt;
}

std::string ShownId(const SimUnit& unit) {
    // The blank is the one MainText puts after the ID, so the ID is normalised as it stands in a
    // reply.
    return NormaliseReply(unit.id + ' ').substr(0, UNIT_ID_LEN);
}

std::optional<SimUnit> ParseUnitSpec(std::string_view spec, std::string& error) {
    SimUnit unit;
    unit.first.mask = DEFAULT_MASK;
    bool hasIp = false;
    while (!spec.empty()) {
        // Tested before the cut at the next blank, because a name may hold blanks: "name=Pump 2"
        // gives the name "Pump 2".
        if (spec.starts_with("name=")) {
            unit.name = spec.substr(5);  // the rest of the text, blanks and all
            break;
        }
        std::string_view value = TakeUntil(spec, ' ');
        if (value.empty()) {
            continue;
        }
        const std::size_t equals = value.find('=');
        if (equals == std::string_view::npos) {
            error = "expected key=value, found \"" + std::string(value) + "\"";
            return std::nullopt;
        }
        const std::string_view key = value.substr(0, equals);
        if (!SetField(unit, key, value.substr(equals + 1), error)) {
            return std::nullopt;
        }
        hasIp = hasIp || key == "ip";
    }
    if (unit.id.empty() || !hasIp) {
        error = "a unit needs id= and ip=";
        return std::nullopt;
    }
    if (unit.second && unit.second->ip == 0) {
        error = "a second interface needs ip2=";
        return std::nullopt;
    }
    // A missing appear counts as 0, so leave=0 is refused; with appear=500, leave=500 is refused
    // and leave=501 accepted. The Simulator relies on this order: Leave marks the unit gone, and
    // an Appear after it would bring it back.
    if (unit.leave && *unit.leave <= unit.appear.value_or(std::chrono::milliseconds(0))) {
        error = "leave= must come after appear=";
        return std::nullopt;
    }
    return unit;
}

}  // namespace quernet::sim
