/*
 * Turns broken address rules into refusals a user can read and force by name. The RULES table ties
 * each rule to its name, the field it is about and its help line, while RuleText words the failure
 * with the actual addresses. RuleRefusals goes from changes to refusals, and TellRefusals prints
 * them, together with those of the in-use check, and decides whether the command may go on.
 */
#include "Refusal.h"

#include <algorithm>
#include <array>
#include <ostream>

#include "DottedAddress.h"

namespace quernet::cli {
namespace {

// One row of the table below. `name` is what a refusal prints and what --force is compared with,
// so changing it changes the command line.
struct RuleEntry {
    AddressRule rule;
    std::string_view name;
    AddressField field;
    std::string_view holds;  // what the rule asks, for --help
};

// The order of the rows is the order of the names in the help and in ForceNames. A name says what
// is wrong while `holds` says what is asked: "netmask-zero" is broken when the netmask is 0.0.0.0.
// A new AddressRule needs a row here and a case in RuleText.
constexpr std::array RULES{
    RuleEntry{AddressRule::NetmaskContiguous, "netmask-contiguous", AddressField::Netmask,
              "the netmask's ones run unbroken from the left"},
    RuleEntry{AddressRule::NetmaskNotZero, "netmask-zero", AddressField::Netmask,
              "the netmask is not 0.0.0.0"},
    RuleEntry{AddressRule::NetmaskNotAllOnes, "netmask-all-ones", AddressField::Netmask,
              "the netmask is not 255.255.255.255"},
    RuleEntry{AddressRule::IpNotZeroNetwork, "ip-zero-network", AddressField::Ip,
              "the IP is not in 0.0.0.0/8"},
    RuleEntry{AddressRule::IpNotLoopback, "ip-loopback", AddressField::Ip,
              "the IP is not in 127.0.0.0/8"},
    RuleEntry{AddressRule::IpNotMulticast, "ip-multicast", AddressField::Ip,
              "the IP is below 224.0.0.0"},
    RuleEntry{AddressRule::IpNotNetworkAddress, "ip-network-address", AddressField::Ip,
              "the IP is not the network address of its subnet"},
    RuleEntry{AddressRule::IpNotBroadcastAddress, "ip-broadcast-address", AddressField::Ip,
              "the IP is not the broadcast address of its subnet"},
    RuleEntry{AddressRule::GatewayInSubnet, "gateway-outside-subnet", AddressField::Gateway,
              "the gateway is 0.0.0.0 (none) or in the IP's subnet"},
    RuleEntry{AddressRule::GatewayNotIp, "gateway-is-ip", AddressField::Gateway,
              "the gateway is not the IP itself"},
    RuleEntry{AddressRule::NoGatewayOnSecondInterface, "gateway-second-interface",
              AddressField::Gateway, "a second interface gets no gateway (none is sent)"},
};

// The rule must have a row in RULES: the search result is dereferenced without a check for the
// end.
const RuleEntry& EntryOf(AddressRule rule) {
    return *std::find_if(RULES.begin(), RULES.end(),
                         [rule](const RuleEntry& entry) { return entry.rule == rule; });
}

/// "10.0.0.0/24": the subnet of an address under a contiguous netmask.
std::string Subnet(const FixedSetting& setting) {
    return DottedAddress(setting.ip & setting.netmask) + '/' +
           std::to_string(PrefixOfNetmask(setting.netmask).value_or(0));
}

/// The addresses as Change holds them: read by "Send"'s rules, so each is an address.
FixedSetting SettingOf(const Change& change) {
    const auto number = [](const std::string& text) { return ParseUnitAddress(text).value_or(0); };
    return {number(change.addresses.ip), number(change.addresses.netmask),
            number(change.addresses.gateway), change.secondInterface};
}

}  // namespace

// The view points at a string literal in the table, so it stays valid for the whole run and a
// Refusal can keep it without a copy.
std::string_view RuleName(AddressRule rule) {
    return EntryOf(rule).name;
}

std::vector<std::string> ForceNames() {
    std::vector<std::string> names;
    names.reserve(RULES.size() + 1);
    for (const RuleEntry& entry : RULES) {
        names.emplace_back(entry.name);
    }
    // Added by hand because the in-use check is no AddressRule and has no row in the table.
    names.emplace_back(IN_USE);
    return names;
}

std::string RulesHelp() {
    constexpr std::size_t NAME_WIDTH = 26;
    std::string text;
    const auto line = [&text](std::string_view name, std::string_view holds) {
        // Pads each name to a common column: "ip-loopback" has 11 characters and gets 15 spaces.
        // No name may be longer than NAME_WIDTH, since the unsigned subtraction would wrap to a
        // huge count; the longest now, "gateway-second-interface", has 24.
        text += "  " + std::string(name) + std::string(NAME_WIDTH - name.size(), ' ') +
                std::string(holds) + '\n';
    };
    for (const RuleEntry& entry : RULES) {
        line(entry.name, entry.holds);
    }
    line(IN_USE, "the IP is not in use (set and apply; exit status 9)");
    return text;
}

std::string Place(std::string_view source, const Change& change, AddressField field) {
    std::string place(source);
    // Without recorded positions, `source` alone is the place.
    if (change.addressesAt) {
        const AddressPlaces& at = *change.addressesAt;
        const TextPosition& position = field == AddressField::Ip        ? at.ip
                                       : field == AddressField::Netmask ? at.netmask
                                                                        : at.gateway;
        place += ':' + std::to_string(position.line) + ':' + std::to_string(position.column);
    }
    return place;
}

// Takes the addresses as numbers, so the text shows them in normal dotted form and not as they
// were typed. Subnet is called just for the rules that compare an address with its subnet.
std::string RuleText(AddressRule rule, const FixedSetting& setting) {
    const std::string ip = DottedAddress(setting.ip);
    const std::string netmask = DottedAddress(setting.netmask);
    const std::string gateway = DottedAddress(setting.gateway);
    switch (rule) {
        case AddressRule::NetmaskContiguous:
            return "the netmask " + netmask +
                   " is not contiguous: its ones must run unbroken "
                   "from the left";
        case AddressRule::NetmaskNotZero:
            return "the netmask 0.0.0.0 would take every address for one of the link";
        case AddressRule::NetmaskNotAllOnes:
            return "the netmask 255.255.255.255 leaves no other host on the link";
        case AddressRule::IpNotZeroNetwork:
            return "the IP " + ip + " is in 0.0.0.0/8, which no host may have";
        case AddressRule::IpNotLoopback:
            return "the IP " + ip + " is a loopback address, which never leaves a host";
        case AddressRule::IpNotMulticast:
            return "the IP " + ip + " is 224.0.0.0 or above: multicast and reserved addresses";
        case AddressRule::IpNotNetworkAddress:
            return "the IP " + ip + " is the network address of " + Subnet(setting);
        case AddressRule::IpNotBroadcastAddress:
            return "the IP " + ip + " is the broadcast address of " + Subnet(setting);
        case AddressRule::GatewayInSubnet:
            return "the gateway " + gateway + " is outside the subnet " + Subnet(setting) +
                   " of the IP";
        case AddressRule::GatewayNotIp:
            return "the gateway " + gateway + " is the IP itself";
        case AddressRule::NoGatewayOnSecondInterface:
            return "a second interface takes no gateway: the command has none, so " + gateway +
                   " would not be sent";
    }
    // Reached only by a value that has no case above.
    return {};
}

std::vector<Refusal> RuleRefusals(std::span<const Change> changes, std::string_view source) {
    std::vector<Refusal> refusals;
    for (const Change& change : changes) {
        // With DHCP there is no fixed address to judge, so the address fields are not even read.
        if (change.dhcp) {
            continue;
        }
        const FixedSetting setting = SettingOf(change);
        for (const AddressRule rule : BrokenAddressRules(setting)) {
            const RuleEntry& entry = EntryOf(rule);
            refusals.push_back(
                {Place(source, change, entry.field), entry.name, RuleText(rule, setting)});
        }
    }
    return refusals;
}

// Goes through the whole list even after one refusal stands, so that the user sees everything to
// correct or force in one run. An empty list gives false.
bool TellRefusals(std::ostream& err, std::span<const Refusal> refusals,
                  std::span<const std::string> forced) {
    bool refused = false;
    for (const Refusal& refusal : refusals) {
        err << refusal.where << ": " << refusal.rule << ": " << refusal.text;
        // The names must match exactly, and each --force name passes every refusal of its rule,
        // whichever change it came from. A refusal passed this way is still printed but leaves
        // `refused` as it was, so a single unforced one is enough to stop the command.
        if (std::find(forced.begin(), forced.end(), refusal.rule) != forced.end()) {
            err << "; passed by --force " << refusal.rule << '\n';
        } else {
            err << " (--force " << refusal.rule << " would send it all the same)\n";
            refused = true;
        }
    }
    return refused;
}

}  // namespace quernet::cli
