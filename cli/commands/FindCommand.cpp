// find: one discovery run, listed for people or programs.

#include <ostream>

#include "CommonChecks.h"
#include "Discover.h"
#include "Subcommands.h"
#include "UnitOutput.h"

namespace quernet::cli {

ExitStatus Find(Session& session, const FindRequest& request) {
    if (const auto unknown = UnknownInterface(session, request.interfaces, "find")) {
        return *unknown;
    }
    FindOptions options;
    options.interfaces = request.interfaces;
    if (request.passes > 0) {
        options.passes = request.passes;
    }
    options.expect = request.expect;
    const Discovery discovery = Discover(session, options);
    if (discovery.result == FindResult::Failed) {
        return ExitStatus::NetworkFailure;
    }
    if (discovery.result == FindResult::NoUnits) {
        session.err << PROGRAM << ": no unit answered; '" << PROGRAM
                    << " doctor' tells what on this computer may keep units from being found\n";
        return ExitStatus::NoUnits;
    }
    switch (request.format) {
        case OutputFormat::Table:
            WriteUnitTable(session.out, discovery.units);
            break;
        case OutputFormat::JsonLines:
            WriteUnitJsonLines(session.out, discovery.units);
            break;
        case OutputFormat::Csv:
            WriteUnitCsv(session.out, discovery.units);
            break;
    }
    if (discovery.units.size() < request.expect) {
        session.err << PROGRAM << ": find: " << discovery.units.size() << " of the "
                    << request.expect << " unit interfaces expected answered\n";
        return ExitStatus::FewerThanExpected;
    }
    return ExitStatus::Ok;
}

}  // namespace quernet::cli
