/*
 * Works out commands that let this computer reach a unit it has heard. OwnAddressCandidates lists
 * addresses in the unit's subnet, ChooseOwnAddress picks one by probing the link, and AddressFix
 * prints the commands for it. RouteFix needs no address and routes to the unit alone.
 */
#include "ReachFix.h"

#include <cstdint>

#include "AddressRules.h"
#include "DottedAddress.h"
#include "ShellWord.h"

namespace quernet::cli {
namespace {

/// `what` added and deleted on `interface` by `ip OBJECT add|del WHAT dev INTERFACE`.
ReachFix IpCommands(std::string_view object, const std::string& what, std::string_view interface,
                    std::string_view task) {
    // Without a printable name the first text is a comment line and the second, the command to
    // undo it, is empty.
    if (!IsPrintableName(interface)) {
        return {NotPrinted("the interface name", interface, task), {}};
    }
    const std::string head = "sudo ip " + std::string(object) + ' ';
    const std::string tail = ' ' + what + " dev " + ShellWord(interface);
    return {head + "add" + tail, head + "del" + tail};
}

}  // namespace

std::vector<Ipv4Address> OwnAddressCandidates(Ipv4Address unitIp, Ipv4Address netmask,
                                              const std::unordered_set<Ipv4Address>& taken,
                                              std::size_t count) {
    std::vector<Ipv4Address> candidates;
    const auto prefix = PrefixOfNetmask(netmask);
    // A /31 or /32 has no address between network and broadcast to offer.
    if (!prefix || *prefix > 30) {
        return candidates;
    }
    const std::uint32_t network = unitIp & netmask;
    const std::uint32_t broadcast = network | ~netmask;
    // Each address passed over is in `taken`, so this ends after at most count + taken.size().
    for (std::uint32_t address = broadcast - 1; address > network && candidates.size() < count;
         --address) {
        if (!taken.contains(address)) {
            candidates.push_back(address);
        }
    }
    return candidates;
}

OwnAddressChoice ChooseOwnAddress(std::span<const Ipv4Address> candidates,
                                  const std::string& interface, Link* link) {
    if (candidates.empty()) {
        return {};
    }
    if (link == nullptr) {
        // The flag beside the address says whether a probe found it free; here nothing was probed.
        return {candidates.front(), false};
    }
    std::vector<ProbeTarget> targets;
    targets.reserve(candidates.size());
    for (const Ipv4Address address : candidates) {
        targets.push_back({interface, address});
    }
    const ProbeReport report = link->ProbeAddresses(targets, ADDRESS_PROBE_WAIT);
    if (report.probing == Probing::NotPermitted) {
        return {candidates.front(), false};
    }
    // Takes answers[i] as the answer for candidates[i], so the targets must keep the candidates'
    // order. The first address not in use wins; one whose probe did not show it free is still
    // offered, with the flag false.
    for (std::size_t i = 0; i < candidates.size() && i < report.answers.size(); ++i) {
        if (report.answers[i].outcome != ProbeOutcome::InUse) {
            return {candidates[i], report.answers[i].outcome == ProbeOutcome::Free};
        }
    }
    return {std::nullopt, true};
}

ReachFix AddressFix(Ipv4Address own, int prefixLength, std::string_view interface) {
    return IpCommands("address", DottedAddress(own) + '/' + std::to_string(prefixLength), interface,
                      "give the interface an address in the unit's subnet");
}

ReachFix RouteFix(Ipv4Address unitIp, std::string_view interface) {
    // The /32 limits the route to this one address, so the rest of the subnet keeps the routes it
    // has.
    return IpCommands("route", DottedAddress(unitIp) + "/32", interface,
                      "add a route to the unit by the interface it answered on");
}

}  // namespace quernet::cli
