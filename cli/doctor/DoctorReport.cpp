#include "DoctorReport.h"

#include <algorithm>

#include "RefusalText.h"
#include "ShownText.h"
#include "UnitProtocol.h"

namespace quernet::cli {
namespace {

/// An address doctor suggests for a port without one: link-local, so it clashes with no
/// network of the site; a unit answers the probe's sender whatever its own subnet.
constexpr const char* LINK_LOCAL_SUGGESTION = "169.254.77.1/16";

/// `name` as a shell takes it, quoted when it holds more than letters, digits and ._-.
std::string ShellWord(const std::string& name) {
    if (IsPlainName(name)) {
        return name;
    }
    std::string quoted = "'";
    for (const char c : name) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + '\'';
}

std::string Names(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + ShownText(names[i]);
    }
    return text;
}

Finding RefusedFinding(const InterfaceReport& interface) {
    const RefusedInterface& refused = *interface.refused;
    std::string what = "Find could not use " + RefusalText(refused);
    std::string fix;
    if (refused.step == RefusedAt::Send && (refused.error == EPERM || refused.error == EACCES)) {
        what +=
            ". An output rule of the firewall drops what is sent on it, as a VPN's kill switch "
            "does; units on the other interfaces are still found, but none on this one.";
        fix = "sudo nft list ruleset    # find the output rule that drops packets on " +
              ShellWord(interface.name) + ", or switch the kill switch off while you work";
    } else {
        what += "; units on the other interfaces are still found, but none on this one.";
    }
    return {what, fix};
}

/// Lowers reverse-path filtering on `strict` to off. The kernel applies the larger of the
/// interface's value and the one for all, so a strict value for all is lowered too, and every
/// other interface that took its strictness from it keeps it with a value of its own.
std::string RpFilterFix(const std::vector<const InterfaceReport*>& strict,
                        std::span<const InterfaceReport> interfaces) {
    std::string settings;
    const auto set = [&](const std::string& conf, int value) {
        // sysctl separates a key's parts with dots, so a dot of a name (a VLAN's eth0.100) is
        // written as a slash.
        std::string word = ShellWord(conf);
        std::replace(word.begin(), word.end(), '.', '/');
        settings += " net.ipv4.conf." + word + ".rp_filter=" + std::to_string(value);
    };
    const int all = strict.front()->rpFilter->all;
    if (all > 0) {
        set("all", 0);
        for (const InterfaceReport& other : interfaces) {
            const bool lowered = std::find(strict.begin(), strict.end(), &other) != strict.end();
            if (!lowered && other.rpFilter && other.rpFilter->own < all) {
                set(other.name, all);
            }
        }
    }
    for (const InterfaceReport* interface : strict) {
        set(interface->name, 0);
    }
    return "sudo sysctl -w" + settings;
}

void RpFilterFindings(const DoctorReport& report, std::vector<Finding>& findings) {
    std::vector<const InterfaceReport*> strict;
    std::vector<std::string> names;
    for (const InterfaceReport& interface : report.interfaces) {
        if (interface.Used() && !interface.state.loopback && interface.rpFilter &&
            interface.rpFilter->Effective() == 1) {
            strict.push_back(&interface);
            names.push_back(interface.name);
        }
    }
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
            what += ' ' + dropped +
                    (*drops == 0 ? " (a unit that gets no ARP answer sends none)." : ".");
        }
        findings.push_back({what, RpFilterFix(strict, report.interfaces)});
    } else if (drops && *drops > 0) {
        findings.push_back(
            {dropped + ": loose filtering (rp_filter 2) drops the replies of units whose address "
                       "this computer has no route to.",
             "sudo sysctl -w net.ipv4.conf.all.rp_filter=0    # or a route to the units' "
             "network"});
    }
}

void FirewallFindings(const FirewallReport& firewall, std::vector<Finding>& findings) {
    switch (firewall.look) {
        case FirewallLook::Looked:
            for (const BlockingRule& rule : firewall.verdict.blocking) {
                findings.push_back(
                    {"The firewall drops the units' replies on " + Names(rule.interfaces) + ": " +
                         firewall.tool + " chain " + rule.chain + ", " + rule.rule +
                         ". A reply to a broadcast belongs to no connection, so rules for "
                         "established and related packets do not let it in.",
                     &rule == &firewall.verdict.blocking.front() ? firewall.verdict.fix
                                                                 : std::string()});
            }
            break;
        case FirewallLook::NotSuperuser:
            findings.push_back(
                {"The firewall's input rules could not be read without root, so doctor could not "
                 "check whether they drop the units' replies (UDP from port " +
                     std::to_string(UNIT_PORT) + ").",
                 "sudo quernet-cli doctor    # or look yourself: sudo nft list ruleset; sudo "
                 "iptables -S INPUT"});
            break;
        case FirewallLook::NoTool:
            break;
        case FirewallLook::Failed:
            findings.push_back(
                {"The firewall's input rules could not be read (" + firewall.tool + ": " +
                     firewall.error + ").",
                 firewall.tool == "nft" ? "sudo nft list ruleset" : "sudo iptables -S INPUT"});
            break;
    }
}

}  // namespace

bool InterfaceReport::Probed() const {
    return std::any_of(addresses.begin(), addresses.end(),
                       [](const InterfaceAddress& a) { return a.probed; });
}

std::string InterfaceReport::WhyNotProbed() const {
    if (Probed()) {
        return "";
    }
    if (addresses.empty()) {
        return "no IPv4 address";
    }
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

std::optional<std::uint64_t> DoctorReport::RpDrops() const {
    if (!rpDropsBefore || !rpDropsAfter || *rpDropsAfter < *rpDropsBefore) {
        return std::nullopt;
    }
    return *rpDropsAfter - *rpDropsBefore;
}

std::vector<InterfaceReport> InterfaceReports(std::span<const InterfaceEntry> table,
                                              std::span<const std::optional<NotProbed>> choices) {
    std::vector<InterfaceReport> interfaces;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const InterfaceEntry& entry = table[i];
        auto found = std::find_if(interfaces.begin(), interfaces.end(),
                                  [&](const InterfaceReport& r) { return r.name == entry.name; });
        if (found == interfaces.end()) {
            interfaces.push_back({entry.name, entry.state, {}, {}, {}, 0});
            found = std::prev(interfaces.end());
        }
        if (entry.address) {
            const std::optional<NotProbed> choice = i < choices.size() ? choices[i] : std::nullopt;
            found->addresses.push_back(
                {*entry.address, entry.prefixLength, !choice.has_value(), choice});
        }
    }
    return interfaces;
}

std::vector<std::string> ProbedNames(std::span<const InterfaceReport> interfaces) {
    std::vector<std::string> names;
    for (const InterfaceReport& interface : interfaces) {
        if (interface.Used()) {
            names.push_back(interface.name);
        }
    }
    return names;
}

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

std::vector<Finding> Findings(const DoctorReport& report) {
    std::vector<Finding> findings;
    for (const InterfaceReport& interface : report.interfaces) {
        if (interface.refused) {
            findings.push_back(RefusedFinding(interface));
        }
    }
    FirewallFindings(report.firewall, findings);
    RpFilterFindings(report, findings);
    for (const InterfaceReport& interface : report.interfaces) {
        if (interface.state.loopback) {
            continue;
        }
        const std::string name = ShownText(interface.name);
        if (!interface.state.up) {
            findings.push_back({name + " is down: Find does not probe it, so a unit cabled to it "
                                       "is not found.",
                                "sudo ip link set " + ShellWord(interface.name) + " up"});
        } else if (interface.state.carrier && interface.addresses.empty()) {
            findings.push_back(
                {name + " has a link but no IPv4 address: Find cannot probe it, so a unit cabled "
                        "to it is not found. Any free address will do; a link-local one clashes "
                        "with no network of the site.",
                 std::string("sudo ip address add ") + LINK_LOCAL_SUGGESTION + " dev " +
                     ShellWord(interface.name)});
        }
    }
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
