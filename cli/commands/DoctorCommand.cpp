// doctor: why a unit may be missing, found out on this computer and told with the fixes.

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "AddressBook.h"
#include "Discover.h"
#include "DoctorOutput.h"
#include "DottedAddress.h"
#include "Host.h"
#include "ShownText.h"
#include "Subcommands.h"
#include "UnitReach.h"

namespace quernet::cli {
namespace {

/// A finding for each subnet and interface of units that answered but are not reached directly,
/// named after the first of them: one fix reaches them all.
std::vector<Finding> ReachFindings(Session& session, std::span<const FoundUnit> units) {
    // The loop adds a finding for each advice it gets and does no grouping itself. One advisor
    // serves all the units, so holding back a repeat for the same subnet and interface rests with
    // it.
    std::vector<Finding> findings;
    ReachAdvisor advisor(session.link, session.sockets, units);
    for (const FoundUnit& unit : units) {
        // A unit without a usable address gets no advice, and a netmask that cannot be parsed is
        // passed on as 0.
        const auto ip = ReportedIp(unit);
        const UnitFields fields = unit.Fields();
        const auto advice =
            ip ? advisor.Advise(unit, *ip, ParseUnitAddress(fields.netmask).value_or(0))
               : std::nullopt;
        // Advice may come without a fix; the finding then carries an empty fix text. `ip` is set
        // whenever there is advice, so dereferencing it here is sound.
        if (advice) {
            findings.push_back(
                {ReachWords("unit " + ShownText(fields.id) + " at " + DottedAddress(*ip) +
                                " (answered on " + ShownUtf8(unit.via) + ')',
                            *advice),
                 advice->fix ? FixLines(*advice->fix) : std::string()});
        }
    }
    return findings;
}

}  // namespace

ExitStatus Doctor(Session& session, const DoctorRequest& request) {
    // The host is optional in a session, and everything below reads through it.
    if (session.host == nullptr) {
        session.err << PROGRAM << ": doctor: this computer's interfaces cannot be read here\n";
        return ExitStatus::NetworkFailure;
    }
    Host& host = *session.host;
    const auto table = host.InterfaceTable();
    if (!table) {
        session.err << PROGRAM << ": doctor: the interface list cannot be read ("
                    << std::strerror(table.Error()) << ")\n";
        return ExitStatus::NetworkFailure;
    }
    DoctorReport report;
    report.interfaces = InterfaceReports(table.Value(), ChooseInterfaces(table.Value()));
    for (InterfaceReport& interface : report.interfaces) {
        // Read for each interface by its name; one without a master gets an empty string.
        interface.rpFilter = ReadRpFilter(host.Root(), interface.name);
        interface.master = ReadMaster(host.Root(), interface.name).value_or("");
    }

    // The drop counters are read directly before and directly after the find, so that their
    // difference covers the time in which units answered. Moving either read away from Discover
    // would count unrelated traffic.
    report.rpDropsBefore = ReadReversePathDrops(host.Root());
    const Discovery discovery = Discover(session, FindOptions{});
    report.rpDropsAfter = ReadReversePathDrops(host.Root());
    // A failed find does not end the command: the report is still completed and written, and only
    // the exit status at the end shows the failure.
    report.find = discovery.result;
    report.answered = discovery.units.size();
    // Taken after the find, so that interfaces refused during it are included.
    const std::span<const RefusedInterface> allRefused = session.reporter.Refused();
    for (InterfaceReport& interface : report.interfaces) {
        // A unit counts for the interface it answered through, matched by name.
        interface.answered = static_cast<std::size_t>(
            std::count_if(discovery.units.begin(), discovery.units.end(),
                          [&](const FoundUnit& unit) { return unit.via == interface.name; }));
        const auto refused = std::find_if(
            allRefused.begin(), allRefused.end(),
            [&](const RefusedInterface& r) { return r.interface.name == interface.name; });
        if (refused != allRefused.end()) {
            interface.refused = *refused;
        }
    }
    // Both interface lists are drawn from the reports, so this must follow the loop that fills in
    // their answers and refusals.
    report.firewall =
        ReadFirewall(host, UsedInterfaces(report.interfaces), RefusedInterfaces(report.interfaces));

    // Findings about the computer come first, those about reaching single units after them; both
    // outputs get the same joined list.
    std::vector<Finding> findings = Findings(report);
    const std::vector<Finding> reach = ReachFindings(session, discovery.units);
    findings.insert(findings.end(), reach.begin(), reach.end());
    if (request.format == OutputFormat::JsonLines) {
        session.out << JsonLine(DoctorJson(report, findings)) << '\n';
    } else {
        WriteDoctorText(session.out, report, findings);
    }
    // The status tells only how the find ended. Findings do not change it: a doctor run that lists
    // problems but heard a unit still ends with Ok.
    switch (report.find) {
        case FindResult::UnitsFound:
            return ExitStatus::Ok;
        case FindResult::NoUnits:
            return ExitStatus::NoUnits;
        case FindResult::Failed:
            break;
    }
    return ExitStatus::NetworkFailure;
}

}  // namespace quernet::cli
