/*
 * Tells whether this computer reaches a unit's address directly by the interface the unit was
 * heard on and, if not, why and what would help. ReachOfAddress makes the route lookup, and
 * AdviseReach turns its outcome into a reason with at most one fix: an address for this computer,
 * or a route to the unit alone. ReachAdvisor::Advise runs the two in that order and remembers the
 * subnets it has spoken for. The functions after it only put a finished advice into words, with
 * the fix as commands to paste.
 */
#include "UnitReach.h"

#include <ostream>
#include <sstream>
#include <unordered_set>

#include "AddressBook.h"
#include "AddressRules.h"
#include "DottedAddress.h"
#include "ShownText.h"

namespace quernet::cli {
namespace {

/// What no address of this computer may be: what the units report as theirs or their gateway's,
/// and the computer's own addresses.
std::unordered_set<Ipv4Address> TakenAddresses(std::span<const FoundUnit> units,
                                               std::span<const LocalInterface> computer) {
    std::unordered_set<Ipv4Address> taken;
    for (const FoundUnit& unit : units) {
        // A named local, because the loop below keeps pointers to its strings.
        const UnitFields fields = unit.Fields();
        for (const std::string* text : {&fields.ip, &fields.gateway}) {
            // Each text is parsed by itself: a unit whose gateway cannot be read still has its IP
            // counted.
            if (const auto address = ParseUnitAddress(*text)) {
                taken.insert(*address);
            }
        }
    }
    for (const LocalInterface& interface : computer) {
        taken.insert(interface.address);
    }
    return taken;
}

// Works in two stages: the subnet's candidates without everything known to be taken, then
// ChooseOwnAddress among them. A stage that comes up empty gives an advice without a fix, whose
// `how` says why. `why` stays empty here, for AdviseReach to fill in.
ReachAdvice AddressAdvice(Link* link, Ipv4Address ip, Ipv4Address netmask, const FoundUnit& unit,
                          std::span<const FoundUnit> units,
                          std::span<const LocalInterface> computer,
                          std::span<const Ipv4Address> planned) {
    const auto prefix = PrefixOfNetmask(netmask);
    std::unordered_set<Ipv4Address> taken = TakenAddresses(units, computer);
    // `ip` may be an address the unit is yet to get, which no unit reports, so it is added by
    // itself.
    taken.insert(ip);
    taken.insert(planned.begin(), planned.end());
    const std::vector<Ipv4Address> candidates =
        OwnAddressCandidates(ip, netmask, taken, OWN_ADDRESS_CANDIDATES);
    if (!prefix || candidates.empty()) {
        return {{},
                std::nullopt,
                "its subnet (netmask " + DottedAddress(netmask) +
                    ") has no address to spare for this computer"};
    }
    const OwnAddressChoice choice = ChooseOwnAddress(candidates, unit.via, link);
    if (!choice.address) {
        return {{},
                std::nullopt,
                "hosts on " + ShownUtf8(unit.via) + " answer for the " +
                    std::to_string(candidates.size()) +
                    " highest free addresses of its subnet; give this computer another by hand"};
    }
    return {{},
            AddressFix(*choice.address, *prefix, unit.via),
            "give this computer an address in its subnet that no unit reports" +
                std::string(choice.probed ? " and no host on the link answers for"
                                          : " (the link was not probed for hosts that hold it: "
                                            "as root it is)")};
}

}  // namespace

ReachAt ReachOfAddress(Link* link, const FoundUnit& unit, Ipv4Address ip) {
    // Callers may pass a null link: the default reach is Unknown, for which ReachAdvisor gives no
    // advice.
    if (link == nullptr) {
        return {};
    }
    ReachAt at;
    // The lookup is kept beside the reach because AdviseReach needs its outcome and route to
    // choose between fixes.
    at.lookup = link->RouteTo(ip, unit.viaAddress);
    at.reach = ReachOf(at.lookup, unit.via);
    return at;
}

std::vector<Reach> UnitReaches(Link* link, std::span<const FoundUnit> units) {
    std::vector<Reach> reaches;
    reaches.reserve(units.size());
    // One result per unit, in order, so that entry i belongs to units[i]; units without an IP are
    // not skipped.
    for (const FoundUnit& unit : units) {
        const auto ip = ReportedIp(unit);
        reaches.push_back(ip ? ReachOfAddress(link, unit, *ip).reach : Reach::Unknown);
    }
    return reaches;
}

ReachAdvice AdviseReach(Link* link, const ReachAt& at, Ipv4Address ip, Ipv4Address netmask,
                        const FoundUnit& unit, std::span<const FoundUnit> units,
                        std::span<const LocalInterface> computer,
                        std::span<const Ipv4Address> planned) {
    ReachAdvice advice;
    switch (at.reach) {
        case Reach::Gateway:
            advice = AddressAdvice(link, ip, netmask, unit, units, computer, planned);
            break;
        case Reach::None:
            advice = at.lookup.outcome == RouteOutcome::Found
                         ? ReachAdvice{{}, std::nullopt, "give the unit another address"}
                         : AddressAdvice(link, ip, netmask, unit, units, computer, planned);
            break;
        case Reach::OtherInterface:
            // Where the subnet is on the other interface's link, an address on this one would give
            // it a second route, and the kernel would keep taking the first: only a route to the
            // unit alone wins. A default route elsewhere yields to the subnet's own route.
            advice = at.lookup.route.gateway
                         ? AddressAdvice(link, ip, netmask, unit, units, computer, planned)
                         : ReachAdvice{{},
                                       RouteFix(ip, unit.via),
                                       "route to the unit alone by the interface it answered on"};
            break;
        // `how` and `fix` stay empty, which the writers below take as nothing to suggest.
        case Reach::Direct:
        case Reach::Unknown:
            break;
    }
    // Set last: each case above assigns a whole ReachAdvice and would wipe it.
    advice.why = WhyNotDirect(at.lookup, at.reach, ip, unit.via);
    return advice;
}

std::optional<ReachAdvice> ReachAdvisor::Advise(const FoundUnit& unit, Ipv4Address ip,
                                                Ipv4Address netmask) {
    if (told_.contains({unit.via, ip & netmask, netmask})) {
        return std::nullopt;
    }
    const ReachAt at = ReachOfAddress(link_, unit, ip);
    if (at.reach == Reach::Direct || at.reach == Reach::Unknown) {
        return std::nullopt;
    }
    // Noted only once advice is due: a unit reached directly must not silence a later one of its
    // subnet that is not.
    told_.emplace(unit.via, ip & netmask, netmask);
    // Read once and kept, so addresses the computer gains between two calls do not show.
    if (!computer_) {
        computer_ = ComputerInterfaces(sockets_);
    }
    return AdviseReach(link_, at, ip, netmask, unit, units_, *computer_, planned_);
}

std::string FixLines(const ReachFix& fix) {
    // The undo follows a "#", so pasting both lines into a shell runs only the first.
    return fix.undo.empty() ? fix.make : fix.make + "\n# to take it away again: " + fix.undo;
}

std::string ReachWords(std::string_view subject, const ReachAdvice& advice) {
    std::string words = std::string(subject) + " cannot be reached: " + advice.why;
    if (!advice.how.empty()) {
        // With a fix, `how` begins with a verb and completes "to reach it, "; without one it
        // stands by itself as the explanation.
        words += (advice.fix ? "; to reach it, " : "; ") + advice.how;
    }
    return words;
}

void WriteReachAdvice(std::ostream& out, std::string_view prefix, std::string_view subject,
                      const ReachAdvice& advice) {
    out << prefix << subject << " cannot be reached: " << advice.why << '\n';
    if (advice.how.empty()) {
        return;
    }
    out << prefix << (advice.fix ? "to reach it, " : "") << advice.how
        << (advice.fix ? ", changing nothing else:" : "") << '\n';
    if (advice.fix) {
        // Split again so that each line is indented, and left without `prefix` so that it can be
        // pasted as it is.
        std::istringstream lines(FixLines(*advice.fix));
        for (std::string line; std::getline(lines, line);) {
            out << "  " << line << '\n';
        }
    }
}

}  // namespace quernet::cli
