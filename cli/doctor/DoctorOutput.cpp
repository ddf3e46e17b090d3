/*
 * Turns a DoctorReport and its findings into text for people or one JSON object for programs. The
 * small helpers each word one aspect of the report, and WriteDoctorText and DoctorJson put the
 * pieces together; some helpers, such as Kind and FindText, serve both. The text passes interface
 * names and firewall errors through ShownUtf8, while the JSON holds them as they are. Nothing here
 * changes the report or decides what counts as a finding.
 */
#include "DoctorOutput.h"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "AddressEntry.h"
#include "ShownText.h"
#include "Table.h"

namespace quernet::cli {
namespace {

// The first flag that is set wins, so an interface that is both loopback and broadcast is called
// loopback.
std::string Kind(const InterfaceState& state) {
    return state.loopback       ? "loopback"
           : state.pointToPoint ? "point-to-point"
           : state.broadcast    ? "broadcast"
                                : "other";
}

std::string AddressText(const InterfaceAddress& address) {
    return DottedAddress(address.address) + '/' + std::to_string(address.prefixLength);
}

std::string Addresses(const InterfaceReport& interface) {
    std::string text;
    for (const InterfaceAddress& address : interface.addresses) {
        text += (text.empty() ? "" : " ") + AddressText(address);
    }
    // The dash keeps the table cell from being blank when the interface has no address.
    return text.empty() ? "-" : text;
}

std::string RpFilterText(const InterfaceReport& interface) {
    // A setting that could not be had shows as "?", so it is not taken for 0, which means off.
    if (!interface.rpFilter) {
        return "?";
    }
    const int effective = interface.rpFilter->Effective();
    return std::to_string(effective) + ' ' + RpFilterMeaning(effective);
}

std::string FindText(const InterfaceReport& interface) {
    // Must come before the Probed test: Probed tells that an address was chosen for probing, which
    // can hold for an interface that then refused the probe.
    if (interface.refused) {
        return "refused during the run";
    }
    if (!interface.Probed()) {
        return "not probed: " + interface.WhyNotProbed();
    }
    return "probed, " + std::to_string(interface.answered) +
           (interface.answered == 1 ? " reply" : " replies");
}

// Words the verdict on replies alone; rules that block the probes show up in the JSON and in the
// findings. One sure rule is enough for "drop", and "may drop" is left for the case where doctor
// is unsure of every blocking rule.
std::string FirewallText(const FirewallReport& firewall) {
    const std::vector<BlockingRule>& blocking = firewall.verdict.replies.blocking;
    switch (firewall.look) {
        case FirewallLook::Looked:
            return (blocking.empty() ? "no input rule drops the units' replies"
                    : std::any_of(blocking.begin(), blocking.end(),
                                  [](const BlockingRule& rule) { return rule.Sure(); })
                        ? "input rules drop the units' replies"
                        : "input rules may drop the units' replies") +
                   std::string(" (read with ") + firewall.tool + ")";
        case FirewallLook::NotSuperuser:
            return "not checked: reading the rules needs root";
        case FirewallLook::NoTool:
            return "not checked: neither nft nor iptables is installed";
        case FirewallLook::Failed:
            return "not checked: " + firewall.tool + ": " + ShownUtf8(firewall.error);
    }
    return "";
}

std::string DropsText(const DoctorReport& report) {
    // An unknown count gets words of its own, so that it does not read as 0 dropped replies.
    const auto drops = report.RpDrops();
    if (!drops) {
        return "the kernel's count of them cannot be read";
    }
    return RpDropsText(*drops);
}

std::string AnsweredText(const DoctorReport& report) {
    switch (report.find) {
        case FindResult::UnitsFound:
            return std::to_string(report.answered) + (report.answered == 1
                                                          ? " unit interface answered"
                                                          : " unit interfaces answered");
        case FindResult::NoUnits:
            return "no unit answered";
        case FindResult::Failed:
            return "the run failed";
    }
    return "";
}

// Short fixed words for the JSON's "checked" field; the tool and its error text go in fields of
// their own beside it.
const char* FirewallLookName(FirewallLook look) {
    switch (look) {
        case FirewallLook::Looked:
            return "looked";
        case FirewallLook::NotSuperuser:
            return "needs root";
        case FirewallLook::NoTool:
            return "no tool";
        case FirewallLook::Failed:
            return "failed";
    }
    return "";
}

Json BlockingJson(const std::vector<BlockingRule>& rules) {
    Json blocking = Json::array();
    for (const BlockingRule& rule : rules) {
        // Stays default-constructed for a sure rule, so each object has the "unsure" key and a
        // program need not test whether it is there.
        Json unsure;
        if (!rule.Sure()) {
            unsure = {
                {"chain", rule.unsureChain}, {"rule", rule.unsureRule}, {"why", rule.unsureWhy}};
        }
        blocking.push_back({{"chain", rule.chain},
                            {"rule", rule.rule},
                            {"interfaces", rule.interfaces},
                            {"unsure", unsure}});
    }
    return blocking;
}

}  // namespace

void WriteDoctorText(std::ostream& out, const DoctorReport& report,
                     std::span<const Finding> findings) {
    // The first row is the heading, and the rows below must list their cells in the same order,
    // seven to a row.
    std::vector<std::vector<std::string>> lines{
        {"INTERFACE", "STATE", "CARRIER", "KIND", "IPV4", "RP_FILTER", "FIND"}};
    for (const InterfaceReport& interface : report.interfaces) {
        lines.push_back({ShownUtf8(interface.name), interface.state.up ? "up" : "down",
                         interface.state.carrier ? "yes" : "no", Kind(interface.state),
                         Addresses(interface), RpFilterText(interface), FindText(interface)});
    }
    out << "Interfaces:\n";
    WriteAlignedTable(out, lines);
    out << "\nDiscovery run: " << AnsweredText(report) << "; " << DropsText(report) << ".\n";
    out << "Firewall: " << FirewallText(report.firewall) << ".\n";
    out << "\nFindings:\n";
    if (findings.empty()) {
        // A failed run adds no finding of its own, so an empty list does not mean that the
        // computer hides nothing. The second text is for a run that did not fail.
        out << (report.find == FindResult::Failed
                    ? "  none that doctor checks; the discovery run failed (above).\n"
                    : "  none: nothing on this computer hides a unit.\n");
    }
    for (std::size_t i = 0; i < findings.size(); ++i) {
        out << "  " << i + 1 << ". " << findings[i].what << '\n';
        // A fix may hold several commands, one to a line: "a\nb" prints two lines that each begin
        // with "fix:". An empty fix yields no line from getline, so nothing is printed for it.
        std::istringstream fix(findings[i].fix);
        for (std::string line; std::getline(fix, line);) {
            out << "     fix: " << line << '\n';
        }
    }
}

Json DoctorJson(const DoctorReport& report, std::span<const Finding> findings) {
    Json interfaces = Json::array();
    for (const InterfaceReport& interface : report.interfaces) {
        Json addresses = Json::array();
        for (const InterfaceAddress& address : interface.addresses) {
            addresses.push_back(AddressText(address));
        }
        // Left default-constructed when the setting is unknown. When it is known, both source
        // values go out beside the effective one, so a reader can see whether the value for all
        // interfaces or the interface's own made it strict.
        Json rpFilter;
        if (interface.rpFilter) {
            rpFilter = {{"all", interface.rpFilter->all},
                        {"own", interface.rpFilter->own},
                        {"effective", interface.rpFilter->Effective()},
                        {"meaning", RpFilterMeaning(interface.rpFilter->Effective())}};
        }
        // The reason comes from FindText, so it reads just as in the table's FIND column: "refused
        // during the run", or "not probed: " and why.
        interfaces.push_back(
            {{"name", interface.name},
             {"up", interface.state.up},
             {"carrier", interface.state.carrier},
             {"kind", Kind(interface.state)},
             {"ipv4", addresses},
             {"probed", interface.Used()},
             {"not_probed_because", interface.Used() ? Json() : Json(FindText(interface))},
             {"answered", interface.answered},
             {"rp_filter", rpFilter}});
    }

    Json findingList = Json::array();
    for (const Finding& finding : findings) {
        findingList.push_back({{"finding", finding.what}, {"fix", finding.fix}});
    }
    const auto drops = report.RpDrops();
    // An unknown drop count is written as an empty Json instead of 0, so a program can tell "none
    // dropped" from "not known".
    return {{"interfaces", interfaces},
            {"answered", report.answered},
            {"rp_filter_drops", drops ? Json(*drops) : Json()},
            {"firewall",
             {{"checked", FirewallLookName(report.firewall.look)},
              {"tool", report.firewall.tool},
              {"error", report.firewall.error},
              {"blocking", BlockingJson(report.firewall.verdict.replies.blocking)},
              {"fix", report.firewall.verdict.replies.fix},
              {"probes",
               {{"blocking", BlockingJson(report.firewall.verdict.probes.blocking)},
                {"fix", report.firewall.verdict.probes.fix}}}}},
            {"findings", findingList}};
}

}  // namespace quernet::cli
