// find: one discovery run, listed for people or programs, with the addresses that two hold and
// how this computer reaches each unit.

#include <algorithm>
#include <ostream>

#include "AddressBook.h"
#include "CommonChecks.h"
#include "Discover.h"
#include "Subcommands.h"
#include "UnitOutput.h"
#include "UnitReach.h"

namespace quernet::cli {

ExitStatus Find(Session& session, const FindRequest& request) {
    // Checked before the find, so a mistyped interface name ends the command with nothing sent.
    if (const auto unknown = UnknownInterface(session, request.interfaces, "find")) {
        return *unknown;
    }
    FindOptions options;
    options.interfaces = request.interfaces;
    // A request with 0 passes keeps the default of FindOptions.
    if (request.passes > 0) {
        options.passes = request.passes;
    }
    options.expect = request.expect;
    const Discovery discovery = Discover(session, options);
    if (discovery.result == FindResult::Failed) {
        return ExitStatus::NetworkFailure;
    }
    // This comes before the comparison with `expect`: if 5 interfaces are expected and none
    // answers, the status is NoUnits, not FewerThanExpected.
    if (discovery.result == FindResult::NoUnits) {
        session.err << PROGRAM << ": no unit answered; '" << PROGRAM
                    << " doctor' tells what on this computer may keep units from being found\n";
        return ExitStatus::NoUnits;
    }
    // The computer's own addresses go into the book beside the units', so a unit that shares an
    // address with this computer is a conflict too.
    const std::vector<LocalInterface> computer = ComputerInterfaces(session.sockets);
    const AddressBook book(discovery.units, computer);
    const std::vector<Conflict> conflicts = book.Conflicts(CONFLICTS_NAMED);
    const std::vector<Reach> reaches = UnitReaches(session.link, discovery.units);
    switch (request.format) {
        case OutputFormat::Table:
            WriteUnitTable(session.out, discovery.units, conflicts, reaches);
            break;
        case OutputFormat::JsonLines:
            WriteUnitJsonLines(session.out, discovery.units, conflicts, reaches);
            break;
        // The CSV writer takes no conflicts, so in this format they show only in the count on the
        // error stream below.
        case OutputFormat::Csv:
            WriteUnitCsv(session.out, discovery.units, reaches);
            break;
    }
    // Entries with a count of 0 stand for no conflict and are left out of the number told.
    const auto conflicting =
        std::count_if(conflicts.begin(), conflicts.end(),
                      [](const Conflict& conflict) { return conflict.count > 0; });
    // Conflicts are a notice only and leave the exit status as it is.
    if (conflicting > 0) {
        session.err << PROGRAM << ": find: " << conflicting << " of the " << discovery.units.size()
                    << " unit interfaces report an address that another unit interface or this "
                       "computer has\n";
    }
    // An `expect` of 0 can never be undercut, so it switches the check off. With 5 expected and 3
    // answering, the list is still written in full before the command ends with FewerThanExpected.
    if (discovery.units.size() < request.expect) {
        session.err << PROGRAM << ": find: " << discovery.units.size() << " of the "
                    << request.expect << " unit interfaces expected answered\n";
        return ExitStatus::FewerThanExpected;
    }
    return ExitStatus::Ok;
}

}  // namespace quernet::cli
