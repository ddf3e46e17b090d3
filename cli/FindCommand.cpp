// find: one discovery run, listed for people or programs.

#include <algorithm>
#include <ostream>

#include "Cli.h"
#include "EndpointSet.h"
#include "UnitOutput.h"

namespace quernet::cli {

std::optional<ExitStatus> Cli::UnknownInterface(std::span<const std::string> names) {
    // Without names there is nothing to check, so the interfaces are not even queried and cannot
    // cause a failure here.
    if (names.empty()) {
        return std::nullopt;
    }
    const auto interfaces = QueryInterfaces(env_.sockets);
    if (!interfaces) {
        ShowProblem(NetProblem::TcpIp);
        return ExitStatus::NetworkFailure;
    }
    for (const std::string& name : names) {
        // Names must match exactly, including case. The first unknown one ends the check, so later
        // wrong names are not mentioned in the same run.
        if (std::none_of(interfaces->begin(), interfaces->end(),
                         [&](const LocalInterface& i) { return i.name == name; })) {
            env_.err << PROGRAM << ": find: no local IPv4 interface is named \"" << ShownText(name)
                     << "\"; there are:";
            for (const LocalInterface& i : *interfaces) {
                env_.err << ' ' << ShownText(i.name);
            }
            env_.err << '\n';
            return ExitStatus::Usage;
        }
    }
    return std::nullopt;
}

ExitStatus Cli::Find(const FindRequest& request) {
    // Checked before the find, so a mistyped name is reported as wrong usage and no discovery
    // starts.
    if (const auto unknown = UnknownInterface(request.interfaces)) {
        return *unknown;
    }
    FindOptions options;
    options.interfaces = request.interfaces;
    // Zero or less leaves the default pass count of FindOptions in place.
    if (request.passes > 0) {
        options.passes = request.passes;
    }
    options.expect = request.expect;
    const Discovery discovery = Discover(options);
    // Adds no message of its own; the wording of network problems belongs to the observer methods.
    if (discovery.result == FindResult::Failed) {
        return ExitStatus::NetworkFailure;
    }
    // The message goes to the error stream, so a script reading the output gets nothing and can
    // tell this case by its status.
    if (discovery.result == FindResult::NoUnits) {
        env_.err << PROGRAM << ": no unit answered\n";
        return ExitStatus::NoUnits;
    }
    // Only the unit list goes to the output stream, whichever format is chosen, so it can be piped
    // while progress and messages stay apart.
    switch (request.format) {
        case OutputFormat::Table:
            WriteUnitTable(env_.out, discovery.units);
            break;
        case OutputFormat::JsonLines:
            WriteUnitJsonLines(env_.out, discovery.units);
            break;
        case OutputFormat::Csv:
            WriteUnitCsv(env_.out, discovery.units);
            break;
    }
    return ExitStatus::Ok;
}

}  // namespace quernet::cli
