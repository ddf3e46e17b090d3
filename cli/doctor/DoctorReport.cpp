/*
 * Builds doctor's report on the computer's interfaces and derives from it the findings, each a
 * sentence on what hides units and, where there is one, a command that helps. InterfaceReports
 * groups the address table by interface, and Findings then runs one check after another over the
 * finished report. Each check appends to the same list, so their order is the order the reader
 * sees. The fixes are only text: nothing here runs a command or changes a setting. Names go into
 * commands through ShellWord, and a name that cannot be printed gets a line of instructions
 * instead.
 */
#include "DoctorReport.h"

#include <algorithm>
#include <functional>
#include <map>

#include "AddressEntry.h"
#include "RefusalText.h"
#include "ShellWord.h"
#include "ShownText.h"
#include "UnitProtocol.h"

namespace quernet::cli {
namespace {

/// An address doctor suggests for a port without one: link-local, so it clashes with no
/// network of the site; a unit answers the probe's sender whatever its own subnet.
constexpr const char* LINK_LOCAL_SUGGESTION = "169.254.77.1/16";

// Joins names as in a sentence: one gives "a", two give "a and b", three give "a, b and c".
std::string Names(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + ShownUtf8(names[i]);
    }
    return text;
}

/// The command `make` writes with the interface's name as a shell word, or the line that says
/// it cannot be printed and what to do by hand.
std::string InterfaceCommand(const std::string& name,
                             const std::function<std::string(const std::string&)>& make,
                             std::string_view task) {
    // `make` gets the name already made into a shell word, so it must not quote it again. It is
    // not called at all for a name that cannot be printed.
    return IsPrintableName(name) ? make(ShellWord(name))
                                 : NotPrinted("the interface name", name, task);
}

/// "nft chain inet filter input, policy drop", and when doctor is not sure, what may let the
/// packets through before it and why it cannot tell.
std::string RuleWords(const std::string& tool, const BlockingRule& rule, const char* packets) {
    std::string text = tool + " chain " + ShownUtf8(rule.chain) + ", " + ShownUtf8(rule.rule);
    // A sure rule needs no more than its chain and text; `packets` matters only for the advice
    // that follows when doctor is unsure.
    if (rule.Sure()) {
        return text + '.';
    }
    // When the uncertain rule is the blocking rule itself, no "unless" part is added, as it would
    // name the same rule twice.
    if (rule.unsureChain != rule.chain || rule.unsureRule != rule.rule) {
        text += ", unless " + tool + " chain " + ShownUtf8(rule.unsureChain) + ", " +
                ShownUtf8(rule.unsureRule) + " lets them through first";
    }
    return text + ". Doctor cannot tell whether it does: " + ShownUtf8(rule.unsureWhy) +
           ". To check, let the " + packets + " through ahead of it as below and run find again.";
}

/// The rules of `blocking` that name `interface`.
const BlockingRule* RuleFor(const std::vector<BlockingRule>& blocking, const std::string& name) {
    // Gives the first rule that names the interface, or null when none does. The pointer points
    // into `blocking`, so it holds only as long as that vector is left unchanged.
    const auto found = std::find_if(blocking.begin(), blocking.end(), [&](const BlockingRule& b) {
        return std::find(b.interfaces.begin(), b.interfaces.end(), name) != b.interfaces.end();
    });
    return found != blocking.end() ? &*found : nullptr;
}

/// An interface whose probes could not be sent. The output rules' fix goes with the first such
/// finding only, as one command covers them all.
Finding RefusedFinding(const InterfaceReport& interface, const FirewallReport& firewall,
                       bool first) {
    // The caller must have checked that `refused` is set, as it is read here without a test.
    const RefusedInterface& refused = *interface.refused;
    std::string what = "Find could not use " + RefusalText(refused);
    // On Linux a packet dropped by an output rule makes the send fail with EPERM. A refusal at
    // another step, or with an error other than EPERM and EACCES, is therefore told without
    // blaming the firewall and without a fix.
    if (refused.step != RefusedAt::Send || (refused.error != EPERM && refused.error != EACCES)) {
        return {what + "; units on the other interfaces are still found, but none on this one.",
                ""};
    }
    const std::string rest =
        " Units on the other interfaces are still found, but none on this one.";
    // The rules were not read, so the finding can only speak of an output rule in general and
    // suggest a run as root that names it.
    if (firewall.look != FirewallLook::Looked) {
        return {what +
                    ". An output rule of the firewall drops what is sent on it, as a VPN's kill "
                    "switch does." +
                    rest,
                "sudo quernet-cli doctor    # as root it names the output rule and the command "
                "that lets the probes out"};
    }
    const BlockingRule* rule = RuleFor(firewall.verdict.probes.blocking, interface.name);
    // The rules were read and none of them names this interface, so there is no rule to quote and
    // no command to offer.
    if (rule == nullptr) {
        return {what +
                    ". The firewall's output rules that doctor reads let the probes out, so "
                    "something else drops them (a VPN's kill switch of another kind: check its "
                    "settings)." +
                    rest,
                ""};
    }
    return {what + ". The firewall " + (rule->Sure() ? "drops" : "may drop") +
                " what is sent on it, as a VPN's kill switch does: " +
                RuleWords(firewall.tool, *rule, "probes") + rest,
            first ? firewall.verdict.probes.fix : std::string()};
}

void RefusedFindings(const DoctorReport& report, std::vector<Finding>& findings) {
    bool first = true;
    for (const InterfaceReport& interface : report.interfaces) {
        if (interface.refused) {
            findings.push_back(RefusedFinding(interface, report.firewall, first));
            // The turn is used up by the first finding that has a fix. A refusal with another
            // cause has an empty fix and leaves the turn to the next interface, so the output
            // rules' command is not lost.
            first = first && findings.back().fix.empty();
        }
    }
}

/// More addresses than Find opens endpoints for: it cannot start at all.
void AddressBoundFindings(const DoctorReport& report, std::vector<Finding>& findings) {
    // Counts the addresses past the limit. The findings text adds it to MAX_INTERFACES to get the
    // total: with 2 over, it speaks of MAX_INTERFACES + 2 addresses and asks to remove 2.
    std::size_t over = 0;
    std::string fix;
    for (const InterfaceReport& interface : report.interfaces) {
        for (const InterfaceAddress& address : interface.addresses) {
            // An address that is probed has no reason set, and an empty optional differs from any
            // value, so it is skipped here too.
            if (address.notProbed != NotProbed::OverLimit) {
                continue;
            }
            ++over;
            const std::string text =
                DottedAddress(address.address) + '/' + std::to_string(address.prefixLength);
            // Adds one command per address, parted by line breaks, which the text output prints as
            // separate "fix:" lines.
            fix += (fix.empty() ? "" : "\n") + InterfaceCommand(
                                                   interface.name,
                                                   [&](const std::string& name) {
                                                       return "sudo ip address del " + text +
                                                              " dev " + name;
                                                   },
                                                   "remove its address " + text);
        }
    }
    if (over == 0) {
        return;
    }
    findings.push_back(
        {"This computer has " + std::to_string(MAX_INTERFACES + over) +
             " IPv4 addresses that Find would probe, " + std::to_string(over) + " more than the " +
             std::to_string(MAX_INTERFACES) +
             " it can open endpoints for, so Find fails before it sends anything. Remove " +
             std::to_string(over) +
             " that the units are not reached through; below, those after the " +
             std::to_string(MAX_INTERFACES) + "th in the kernel's order.",
         fix});
}

void FirewallFindings(const FirewallReport& firewall, std::vector<Finding>& findings) {
    switch (firewall.look) {
        case FirewallLook::Looked:
            // The loop must go by reference: the test further down compares the rule's address
            // with that of the first in the list, and a copy would not match it.
            for (const BlockingRule& rule : firewall.verdict.replies.blocking) {
                std::string what = "The firewall " +
                                   std::string(rule.Sure() ? "drops" : "may drop") +
                                   " the units' replies on " + Names(rule.interfaces) + ": " +
                                   RuleWords(firewall.tool, rule, "replies");
                // Said only of a sure rule, since for an unsure one RuleWords has already ended
                // with how to check.
                if (rule.Sure()) {
                    what +=
                        " A reply to a broadcast belongs to no connection, so rules for "
                        "established and related packets do not let it in.";
                }
                // One command covers the whole list of blocking rules, so it goes with the first
                // finding and the others get an empty fix.
                findings.push_back({what, &rule == &firewall.verdict.replies.blocking.front()
                                              ? firewall.verdict.replies.fix
                                              : std::string()});
            }
            break;
        case FirewallLook::NotSuperuser:
            // Not having looked is a finding in itself, so the reader does not take silence about
            // the firewall for a good result.
            findings.push_back(
                {"The firewall's input rules could not be read without root, so doctor could not "
                 "check whether they drop the units' replies (UDP from port " +
                     std::to_string(UNIT_PORT) + ").",
                 "sudo quernet-cli doctor    # or look yourself: sudo nft list ruleset; sudo "
                 "iptables -S INPUT"});
            break;
        // Without a tool there is no command to suggest, so no finding is made; the report's
        // Firewall line still tells it.
        case FirewallLook::NoTool:
            break;
        case FirewallLook::Failed:
            // The suggested command fits the tool that failed, so running it by hand should show
            // the same trouble.
            findings.push_back(
                {"Could not read the firewall: " + firewall.tool + ": " +
                     ShownUtf8(firewall.error) +
                     ". Doctor cannot tell whether its rules drop the units' replies (UDP from "
                     "port " +
                     std::to_string(UNIT_PORT) + ").",
                 firewall.tool == "nft" ? "sudo nft list ruleset" : "sudo iptables -S INPUT"});
            break;
    }
}

/// Writes `value` to the reverse-path setting of each of `names` (a sysctl key cannot hold
/// every name an interface may have, "a=b" for one; the file under /proc/sys can).
std::string RpFilterLine(int value, const std::vector<std::string>& names) {
    // `names` must hold at least one name: with none, both strings stay empty and the substr(1)
    // below would throw. Names that can be printed share one command, as tee writes its input to
    // every file it is given; the others get a line each.
    std::string paths;
    std::string unprintable;
    for (const std::string& name : names) {
        if (IsPrintableName(name)) {
            paths += " /proc/sys/net/ipv4/conf/" + ShellWord(name) + "/rp_filter";
        } else {
            unprintable +=
                '\n' + NotPrinted("the interface name", name,
                                  "write " + std::to_string(value) + " to its rp_filter");
        }
    }
    // Each unprintable entry starts with a line break to part it from what comes before. When no
    // path precedes it, that first break is cut off.
    return paths.empty() ? unprintable.substr(1)
                         : "echo " + std::to_string(value) + " | sudo tee" + paths + " >/dev/null" +
                               unprintable;
}

/// Lowers reverse-path filtering on `strict` to off. The kernel applies the larger of the
/// interface's value and the one for all, so a strict value for all is lowered too, and every
/// other interface that took its strictness from it keeps it with a value of its own, set first
/// so that nothing is loosened even for a moment.
std::string RpFilterFix(const std::vector<const InterfaceReport*>& strict,
                        std::span<const InterfaceReport> interfaces) {
    // `strict` must not be empty, and its members must have their rpFilter set. Example: all is 1,
    // eth0 is strict, and eth1, which is not probed, has its own value 0. Then `kept` is eth1 and
    // `off` is all and eth0, so the fix first writes 1 to eth1 and then 0 to the other two.
    std::vector<std::string> off;
    std::vector<std::string> kept;
    // The value for all is one setting of the computer, so it can be taken from whichever report
    // comes first.
    const int all = strict.front()->rpFilter->all;
    if (all > 0) {
        off.emplace_back("all");
        for (const InterfaceReport& other : interfaces) {
            // Compares addresses, not names, so the pointers in `strict` must point into the very
            // list passed as `interfaces`.
            const bool lowered = std::find(strict.begin(), strict.end(), &other) != strict.end();
            // An interface whose own value is already as large as the one for all loses nothing
            // when that is lowered, so it needs no command.
            if (!lowered && other.rpFilter && other.rpFilter->own < all) {
                kept.push_back(other.name);
            }
        }
    }
    for (const InterfaceReport* interface : strict) {
        off.push_back(interface->name);
    }
    // The line that keeps other interfaces strict must stay ahead of the one that lowers, as the
    // commands are run from top to bottom.
    return (kept.empty() ? "" : RpFilterLine(all, kept) + '\n') + RpFilterLine(0, off);
}

void RpFilterFindings(const DoctorReport& report, std::vector<Finding>& findings) {
    std::vector<const InterfaceReport*> strict;
    std::vector<std::string> names;
    for (const InterfaceReport& interface : report.interfaces) {
        // Looks only at interfaces that the run used, since filtering elsewhere cannot have hidden
        // a reply to it. The test is for exactly 1: loose filtering, 2, is told below and only
        // when replies were in fact dropped.
        if (interface.Used() && !interface.state.loopback && interface.rpFilter &&
            interface.rpFilter->Effective() == 1) {
            strict.push_back(&interface);
            names.push_back(interface.name);
        }
    }
    // May be unknown. The strict finding is made even so, because the setting itself shows the
    // problem; the count only adds evidence to it.
    const auto drops = report.RpDrops();
    const std::string dropped = drops ? RpDropsText(*drops) + " during the run" : std::string();
    if (!strict.empty()) {
        std::string what =
            "Strict reverse-path filtering (rp_filter 1) on " + Names(names) +
            ": this computer drops the replies of units in a foreign subnet there (a unit whose "
            "address it would route out of another interface, or nowhere), and does not answer "
            "such a unit's ARP request, so the unit often cannot even send its reply. Units set "
            "to another network than the computer's are missing from the list.";
        if (drops) {
            // A count of 0 does not clear strict filtering, as units may have been stopped a step
            // earlier, at ARP; the text says so.
            what += ' ' + dropped +
                    (*drops == 0 ? " (a unit that gets no ARP answer sends none)." : ".");
        }
        findings.push_back({what, RpFilterFix(strict, report.interfaces)});
    } else if (drops && *drops > 0) {
        // Reached when no used interface is strict and yet replies were dropped, so the drops are
        // put down to loose filtering.
        findings.push_back(
            {dropped + ": loose filtering (rp_filter 2) drops the replies of units whose address "
                       "this computer has no route to.",
             "echo 0 | sudo tee /proc/sys/net/ipv4/conf/all/rp_filter >/dev/null    # or a route "
             "to the units' network"});
    }
}

void PortFindings(const DoctorReport& report, std::vector<Finding>& findings) {
    for (const InterfaceReport& interface : report.interfaces) {
        if (interface.state.loopback) {
            continue;
        }
        const std::string name = ShownUtf8(interface.name);
        // Tested before the address, so that an interface that is down gets one finding, to bring
        // it up, even when it has no address either. One that is up but has no carrier gets none,
        // as nothing on it answers to a cable.
        if (!interface.state.up) {
            findings.push_back(
                {name + " is down: Find does not probe it, so a unit cabled to it is not found.",
                 InterfaceCommand(
                     interface.name,
                     [](const std::string& word) { return "sudo ip link set dev " + word + " up"; },
                     "bring it up")});
        } else if (interface.state.carrier && interface.addresses.empty() &&
                   interface.master.empty()) {
            // A bridge's port carries the bridge's traffic; the bridge has the address.
            findings.push_back(
                {name + " has a link but no IPv4 address: Find cannot probe it, so a unit cabled "
                        "to it is not found. Any free address will do; a link-local one clashes "
                        "with no network of the site.",
                 InterfaceCommand(
                     interface.name,
                     [](const std::string& word) {
                         return std::string("sudo ip address add ") + LINK_LOCAL_SUGGESTION +
                                " dev " + word;
                     },
                     std::string("give it an address such as ") + LINK_LOCAL_SUGGESTION)});
        }
    }
}

std::vector<CheckedInterface> Checked(std::span<const InterfaceReport> interfaces,
                                      bool (*chosen)(const InterfaceReport&)) {
    // Shared by UsedInterfaces and RefusedInterfaces, which differ only in `chosen`. It is a plain
    // function pointer, so the lambdas passed to it must not capture anything.
    std::vector<CheckedInterface> checked;
    for (const InterfaceReport& interface : interfaces) {
        if (!chosen(interface)) {
            continue;
        }
        // The reference is good only until the next emplace_back, which may move the elements; it
        // is used up within this turn of the loop. An interface without probed addresses is still
        // listed, with an empty address list.
        CheckedInterface& added = checked.emplace_back(CheckedInterface{interface.name, {}});
        for (const InterfaceAddress& address : interface.addresses) {
            if (address.probed) {
                added.addresses.push_back(address.address);
            }
        }
    }
    return checked;
}

}  // namespace

// One chosen address is enough, and an interface without addresses gives false. It tells what was
// chosen for probing, not whether the sending worked.
bool InterfaceReport::Probed() const {
    return std::any_of(addresses.begin(), addresses.end(),
                       [](const InterfaceAddress& a) { return a.probed; });
}

std::string InterfaceReport::WhyNotProbed() const {
    if (Probed()) {
        return "";
    }
    // Must come before the switch, which reads the first address. A port of a bridge is told by
    // its master's name, since having no address is normal for it.
    if (addresses.empty()) {
        return master.empty() ? "no IPv4 address" : "a port of " + ShownUtf8(master);
    }
    // When the addresses have different reasons, only the first one's is told. InterfaceReports
    // sets a reason for each address it does not mark as probed, so the fallback is for reports
    // filled in some other way.
    switch (addresses.front().notProbed.value_or(NotProbed::NoAddress)) {
        case NotProbed::NoAddress:
            return "no IPv4 address";
        case NotProbed::Down:
            return "down";
        case NotProbed::NotBroadcast:
            return state.pointToPoint ? "point-to-point: it carries no broadcast"
                                      : "it cannot broadcast";
        case NotProbed::SameAddress:
            return "its address is on an earlier interface too, which probes for it";
        case NotProbed::OverLimit:
            return "more than " + std::to_string(MAX_INTERFACES) +
                   " IPv4 addresses: Find cannot start";
    }
    return "";
}

// Gives the growth of the kernel's counter over the run: 10 before and 13 after make 3. If either
// reading is missing, or the counter went down, the result is empty; without that test 10 and 7
// would wrap around to a huge unsigned number.
std::optional<std::uint64_t> DoctorReport::RpDrops() const {
    if (!rpDropsBefore || !rpDropsAfter || *rpDropsAfter < *rpDropsBefore) {
        return std::nullopt;
    }
    return *rpDropsAfter - *rpDropsBefore;
}

// Takes one table row per address and returns one report per interface, in the order in which the
// names first appear. `choices` runs parallel to `table`: entry i tells why row i is not probed,
// or is empty when it is.
std::vector<InterfaceReport> InterfaceReports(std::span<const InterfaceEntry> table,
                                              std::span<const std::optional<NotProbed>> choices) {
    std::vector<InterfaceReport> interfaces;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const InterfaceEntry& entry = table[i];
        auto found = std::find_if(interfaces.begin(), interfaces.end(),
                                  [&](const InterfaceReport& r) { return r.name == entry.name; });
        if (found == interfaces.end()) {
            interfaces.push_back({entry.name, entry.state, {}, {}, {}, 0, {}});
            // push_back may move the vector's elements and make `found` invalid, so it is set anew
            // to the element just added.
            found = std::prev(interfaces.end());
        }
        // A row without an address still creates its interface above, which is how ports without
        // one get into the report.
        if (entry.address) {
            // A row beyond the end of `choices` counts as probed, just like one whose choice is
            // empty.
            const std::optional<NotProbed> choice = i < choices.size() ? choices[i] : std::nullopt;
            found->addresses.push_back(
                {*entry.address, entry.prefixLength, !choice.has_value(), choice});
        }
    }
    return interfaces;
}

std::vector<CheckedInterface> UsedInterfaces(std::span<const InterfaceReport> interfaces) {
    return Checked(interfaces, [](const InterfaceReport& interface) { return interface.Used(); });
}

std::vector<CheckedInterface> RefusedInterfaces(std::span<const InterfaceReport> interfaces) {
    return Checked(interfaces,
                   [](const InterfaceReport& interface) { return interface.refused.has_value(); });
}

// A clause without a full stop, so callers can go on with "during the run" or with a colon.
std::string RpDropsText(std::uint64_t drops) {
    return std::to_string(drops) + (drops == 1 ? " reply was" : " replies were") +
           " dropped by reverse-path filtering on this computer";
}

std::string RpFilterMeaning(int value) {
    switch (value) {
        case 0:
            return "off";
        case 1:
            return "strict";
        case 2:
            return "loose";
        default:
            return "unknown";
    }
}

// Runs the checks in a fixed order, refused interfaces first and the state of the ports last; the
// text output numbers the findings in that order.
std::vector<Finding> Findings(const DoctorReport& report) {
    std::vector<Finding> findings;
    RefusedFindings(report, findings);
    AddressBoundFindings(report, findings);
    FirewallFindings(report.firewall, findings);
    RpFilterFindings(report, findings);
    PortFindings(report, findings);
    // Power, cable and routers are suggested only when no check found a cause on this computer. A
    // failed run gets no such advice, as it does not show that the units are silent.
    if (report.find == FindResult::NoUnits && findings.empty()) {
        findings.push_back(
            {"No unit answered, and nothing on this computer that doctor checks would hide one. "
             "Check the unit's power and cable; a unit behind a router cannot be reached by "
             "broadcast.",
             ""});
    }
    return findings;
}

}  // namespace quernet::cli
