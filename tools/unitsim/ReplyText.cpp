#include "ReplyText.h"

namespace quernet::sim {
namespace {

constexpr std::size_t kAddressField = 15;

std::string AddressField(std::uint32_t address) {
    std::string text = Dotted(address);
    text.resize(kAddressField, ' ');
    return text;
}

/// What follows the main text: the interface number counted from 0, in the form the faults ask.
std::string IndexPart(unsigned faults, int number) {
    const char digit = static_cast<char>('0' + number);
    if (faults & kNoIndex) {
        return {};
    }
    if (faults & kShortIndex) {
        return std::string{'\0', digit};
    }
    if (faults & kLongIndex) {
        return std::string("\0eth ", 5) + digit + '\0';
    }
    return std::string{'\0', ' ', digit, '\0'};
}

}  // namespace

std::string MainText(const SimUnit& unit, int number) {
    const Interface& addresses = number == 0 ? unit.first : unit.second.value_or(Interface{});
    const char dhcp = number == 0 && unit.dhcp == 1 ? '1' : '0';
    std::string text = unit.id + ' ' + dhcp + ' ';
    if (unit.faults & kMissingFields) {
        return text + Dotted(addresses.ip);
    }
    text += AddressField(addresses.ip) + ' ' + AddressField(addresses.mask) + ' ' +
            AddressField(addresses.gw) + ' ';
    return text + ((unit.faults & kOddName) ? std::string(ODD_NAME) : unit.name);
}

std::vector<std::string> ReplyDatagrams(const SimUnit& unit) {
    std::vector<std::string> datagrams;
    const int interfaces = unit.second ? 2 : 1;
    for (int number = 0; number < interfaces; ++number) {
        if (unit.faults & kEmpty) {
            datagrams.emplace_back();
            continue;
        }
        std::string text = MainText(unit, number);
        const std::string index = IndexPart(unit.faults, number);
        if ((unit.faults & kOversize) && text.size() + index.size() < OVERSIZE_REPLY_LEN) {
            text.resize(OVERSIZE_REPLY_LEN - index.size(), 'x');
        }
        datagrams.push_back(text + index);
    }
    return datagrams;
}

}  // namespace quernet::sim
