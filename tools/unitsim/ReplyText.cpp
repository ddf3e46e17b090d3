/*
 * Builds the datagrams with which a simulated unit answers a probe, one for each interface.
 * ReplyDatagrams joins MainText, the blank-separated fields, and IndexPart, which carries the
 * interface number, and applies the unit's faults on the way. The Empty fault overrides the
 * others, and with several index faults the first one tested in IndexPart wins.
 */
#include "ReplyText.h"

#include "DottedAddress.h"

namespace quernet::sim {
namespace {

constexpr std::size_t ADDRESS_FIELD = 15;

std::string AddressField(std::uint32_t address) {
    std::string text = DottedAddress(address);
    text.resize(ADDRESS_FIELD, ' ');
    return text;
}

/// What follows the main text: the interface number counted from 0, in the form the faults ask.
std::string IndexPart(Faults faults, int number) {
    const char digit = static_cast<char>('0' + number);
    if (HasFault(faults, Fault::NoIndex)) {
        return {};
    }
    if (HasFault(faults, Fault::ShortIndex)) {
        return std::string{'\0', digit};
    }
    if (HasFault(faults, Fault::LongIndex)) {
        // The length 5 is needed because the literal begins with NUL; without it the string would
        // come out empty.
        return std::string("\0eth ", 5) + digit + '\0';
    }
    return std::string{'\0', ' ', digit, '\0'};
}

}  // namespace

std::string_view UnitName(const SimUnit& unit) {
    if (HasFault(unit.faults, Fault::OddName)) {
        return ODD_NAME;
    }
    return unit.name;
}

std::string MainText(const SimUnit& unit, int number) {
    const Interface& addresses = number == 0 ? unit.first : unit.second.value_or(Interface{});
    // The second interface shows flag 0 even while the first uses DHCP.
    const char dhcp = number == 0 && unit.dhcp == 1 ? '1' : '0';
    std::string text = unit.id + ' ' + dhcp + ' ';
    if (HasFault(unit.faults, Fault::MissingFields)) {
        return text + DottedAddress(addresses.ip);
    }
    text += AddressField(addresses.ip) + ' ' + AddressField(addresses.mask) + ' ' +
            AddressField(addresses.gw) + ' ';
    return text + std::string(UnitName(unit));
}

std::vector<std::string> ReplyDatagrams(const SimUnit& unit) {
    std::vector<std::string> datagrams;
    const int interfaces = unit.second ? 2 : 1;
    for (int number = 0; number < interfaces; ++number) {
        if (HasFault(unit.faults, Fault::Empty)) {
            datagrams.emplace_back();
            continue;
        }
        std::string text = MainText(unit, number);
        const std::string index = IndexPart(unit.faults, number);
        if (HasFault(unit.faults, Fault::Oversize) &&
            text.size() + index.size() < OVERSIZE_REPLY_LEN) {
            // The filler goes before the index part so that this stays at the end: with a 4-byte
            // index the text grows to 296 bytes.
            text.resize(OVERSIZE_REPLY_LEN - index.size(), 'x');
        }
        datagrams.push_back(text + index);
    }
    return datagrams;
}

}  // namespace quernet::sim
