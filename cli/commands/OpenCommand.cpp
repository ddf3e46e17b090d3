// open: a unit's web page, when this computer reaches the unit directly; else why not, and the
// command that makes it reachable, with nothing sent to the unit.

#include <cstring>
#include <ostream>
#include <string>

#include "AddressBook.h"
#include "CommonChecks.h"
#include "DottedAddress.h"
#include "ShownText.h"
#include "Subcommands.h"
#include "TargetedFind.h"
#include "UnitProtocol.h"
#include "UnitReach.h"

namespace quernet::cli {
namespace {

/// The wait for the web server's port: a unit on this computer's own link answers at once.
constexpr std::chrono::milliseconds CONNECT_TIMEOUT{2000};

/// xdg-open hands the page to the browser and ends; one that hangs must not hold the command.
constexpr RunLimits BROWSER_LIMITS{std::chrono::milliseconds(10000), std::size_t{65536}};

// The port is left out when it is UNIT_WEB_PORT; any other is appended after a colon, and the path
// is always the root.
std::string Url(Ipv4Address ip, std::uint16_t port) {
    return "http://" + DottedAddress(ip) +
           (port == UNIT_WEB_PORT ? "" : ':' + std::to_string(port)) + '/';
}

// Words for a connection that was not made. The timeout is shown in whole seconds, 2000 / 1000 =
// 2, so a value such as 2500 would also read as 2. Connected is listed to keep the switch
// complete; the caller asks only after ruling it out.
std::string Attempted(const TcpAttempt& attempt) {
    switch (attempt.outcome) {
        case TcpOutcome::Refused:
            return "the unit refused it: no web server listens there";
        case TcpOutcome::TimedOut:
            return "nothing answered within " + std::to_string(CONNECT_TIMEOUT.count() / 1000) +
                   " s";
        case TcpOutcome::Failed:
        case TcpOutcome::Connected:
            break;
    }
    return std::strerror(attempt.error);
}

}  // namespace

ExitStatus Open(Session& session, const OpenRequest& request) {
    const std::string prefix = std::string(PROGRAM) + ": open: ";
    // The request is put as a Change because the find and the target lookup both work on changes;
    // only the ID and the interface choice are filled in, and nothing is delivered.
    Change change;
    change.id = request.id;
    change.secondInterface = request.secondInterface;
    const Change* changes[] = {&change};
    // The whole window: an address offered to this computer must be no answering unit's.
    const Discovery discovery = TargetedFind(session, changes, true);
    if (discovery.result == FindResult::Failed) {
        return ExitStatus::NetworkFailure;
    }
    const Target target = UnitIndex(discovery.units).FindTarget(change);
    // Zero and two matching units both stop here, as a page can be opened for one unit only; the
    // two cases end with different statuses.
    if (target.match != Match::Found) {
        TellNoTarget(session, change, target, "open");
        return target.match == Match::Ambiguous ? ExitStatus::Ambiguous : ExitStatus::NotFound;
    }
    const FoundUnit& unit = *target.unit;
    const UnitFields fields = unit.Fields();
    const auto ip = ReportedIp(unit);
    // A unit may answer the find and still have no usable address, and without one there is no URL
    // to build. The raw dhcp and ip fields are shown so the user can see why.
    if (!ip) {
        session.err << prefix << ShownText(fields.id) << " reports no address (dhcp "
                    << ShownText(fields.dhcp) << ", ip " << ShownText(fields.ip)
                    << "); give it one with '" << PROGRAM << " set'\n";
        return ExitStatus::Unreachable;
    }
    const std::string subject = ShownText(fields.id) + " at " + DottedAddress(*ip);
    const ReachAt at = ReachOfAddress(session.link, unit, *ip);
    // Anything but Direct ends here, before a connection is tried, since it could only time out or
    // reach something else. The advice gets all the units found and this computer's interfaces,
    // and an unreadable netmask counts as 0.
    if (at.reach != Reach::Direct) {
        const Ipv4Address netmask = ParseUnitAddress(fields.netmask).value_or(0);
        WriteReachAdvice(session.err, prefix, subject,
                         AdviseReach(session.link, at, *ip, netmask, unit, discovery.units,
                                     ComputerInterfaces(session.sockets)));
        session.err << prefix << "nothing was sent to the unit\n";
        return ExitStatus::Unreachable;
    }
    // The port is tried before the browser is started, so a missing web server is told here with
    // its reason instead of as a browser error page.
    const TcpAttempt attempt = session.link->ConnectTcp(*ip, request.port, CONNECT_TIMEOUT);
    if (attempt.outcome != TcpOutcome::Connected) {
        session.err << prefix << subject << " is reached directly by " << ShownUtf8(unit.via)
                    << ", but a connection to TCP port " << request.port
                    << " was not accepted: " << Attempted(attempt) << '\n';
        return ExitStatus::NoAnswerOnPort;
    }
    const std::string url = Url(*ip, request.port);
    // Printing comes after the connection test, so a script that reads the URL gets it only when
    // the port has accepted a connection.
    if (request.print) {
        session.out << url << '\n';
        return ExitStatus::Ok;
    }
    // The URL is passed as an argument of its own, not as part of a command string.
    const std::string argv[] = {"xdg-open", url};
    // Without a host nothing is run, and the default ProgramRun goes through the same test as a
    // real one.
    const ProgramRun run =
        session.host == nullptr ? ProgramRun{} : session.host->Run(argv, BROWSER_LIMITS);
    // A start, an end in time, output within the limit and status 0 are all needed. The message
    // repeats the URL, so the user can still open the page by hand.
    if (!run.started || run.timedOut || run.overflowed || run.status != 0) {
        session.err << prefix << "the browser could not be opened (xdg-open "
                    << (!run.started ? std::string("could not be started")
                                     : "ended with status " + std::to_string(run.status))
                    << "); the page is at " << url << '\n';
        return ExitStatus::NetworkFailure;
    }
    return ExitStatus::Ok;
}

}  // namespace quernet::cli
