// doctor: why a unit may be missing, found out on this computer and told with the fixes.

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "Discover.h"
#include "DoctorOutput.h"
#include "Host.h"
#include "Subcommands.h"

namespace quernet::cli {

ExitStatus Doctor(Session& session, const DoctorRequest& request) {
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
        interface.rpFilter = ReadRpFilter(host.Root(), interface.name);
        interface.master = ReadMaster(host.Root(), interface.name).value_or("");
    }

    report.rpDropsBefore = ReadReversePathDrops(host.Root());
    const Discovery discovery = Discover(session, FindOptions{});
    report.rpDropsAfter = ReadReversePathDrops(host.Root());
    report.find = discovery.result;
    report.answered = discovery.units.size();
    const std::span<const RefusedInterface> allRefused = session.reporter.Refused();
    for (InterfaceReport& interface : report.interfaces) {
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
    report.firewall =
        ReadFirewall(host, UsedInterfaces(report.interfaces), RefusedInterfaces(report.interfaces));

    const std::vector<Finding> findings = Findings(report);
    if (request.format == OutputFormat::JsonLines) {
        session.out << JsonLine(DoctorJson(report, findings)) << '\n';
    } else {
        WriteDoctorText(session.out, report, findings);
    }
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
