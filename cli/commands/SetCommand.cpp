// set: one unit interface gets DHCP or fixed addresses, unless it has them already, and the
// change is verified.

#include <ostream>
#include <sstream>
#include <string>

#include "AddressUse.h"
#include "CommonChecks.h"
#include "Delivery.h"
#include "DeliveryOutput.h"
#include "Refusal.h"
#include "ShownText.h"
#include "Subcommands.h"
#include "UnitOutput.h"

namespace quernet::cli {
namespace {

std::string Attempts(int attempts) {
    return std::to_string(attempts) + (attempts == 1 ? " attempt" : " attempts");
}

/// The result in a sentence, after the ID.
std::string Result(const LineRecord& record, const SetRequest& request) {
    // A lambda, so that `record.reported` is dereferenced only in the cases that call it; in the
    // others, such as NotSeen, no report is assumed.
    const auto reported = [&] { return ReportedConfiguration(record.reported->Fields()); };
    switch (record.state) {
        case LineState::Unchanged:
            return "unchanged: " + reported();
        case LineState::Verified:
            return "verified after " + Attempts(record.attempts) + ": " + reported();
        case LineState::ReportsOther:
            return "not verified after " + Attempts(record.attempts) + ": the unit reports " +
                   reported();
        case LineState::NotSeen: {
            std::ostringstream within;
            // Division by 1000.0 keeps fractions: a count of 2500 reads as 2.5 and 10000 as 10.
            within << request.delivery.verifyTimeout.value_or(DEFAULT_VERIFY_TIMEOUT).count() /
                          1000.0;
            return "not verified after " + Attempts(record.attempts) + ": not seen again within " +
                   within.str() + " s";
        }
        case LineState::ToSend:
        case LineState::Sent:
        case LineState::NotFound:
            break;
    }
    return std::string(StateWord(record.state));
}

}  // namespace

ExitStatus Set(Session& session, const SetRequest& request) {
    const Change& change = request.change;
    // Tested first and not subject to `force`: an ID that no command can carry can never be sent.
    if (!IsSendableId(change.id)) {
        session.err << PROGRAM << ": set: no command can carry the ID \"" << ShownText(change.id)
                    << "\": it holds a blank or a control character\n";
        return ExitStatus::Usage;
    }
    const std::string source = std::string(PROGRAM) + ": set";
    // These rules need no network, so a refused change ends before the find. The request's `force`
    // list goes along to say what the user has allowed.
    if (TellRefusals(session.err, RuleRefusals({&change, 1}, source), request.force)) {
        session.err << PROGRAM << ": set: nothing was sent\n";
        return ExitStatus::Usage;
    }
    // Declared before the find because the find already starts probes through it; the same object
    // is then asked for the results when addresses in use are refused. A new one there would lose
    // those probes.
    LinkCheck link(session.link);
    const Discovery discovery = FindBeforeChecking(session, {&change, 1}, request.force, link);
    if (discovery.result == FindResult::Failed) {
        return ExitStatus::NetworkFailure;
    }
    const UnitIndex index(discovery.units);
    const Target target = index.FindTarget(change);
    // Must hold before the steps below, which pass on `target.unit` as the one unit to send to.
    if (target.match != Match::Found) {
        TellNoTarget(session, change, target, "set");
        session.err << PROGRAM << ": set: nothing was sent\n";
        return target.match == Match::Ambiguous ? ExitStatus::Ambiguous : ExitStatus::NotFound;
    }
    if (RefuseAddressesInUse(session, "set", {&change, 1}, {&target.unit, 1}, discovery.units,
                             source, request.force, link)) {
        session.err << PROGRAM << ": set: an address is in use; nothing was sent\n";
        return ExitStatus::InUse;
    }

    // The change and its unit are passed as two lists of one element, matched by position.
    Delivery delivery(session, {&change, 1}, {&target.unit, 1}, request.delivery);
    // A dry run comes after the find and all the checks, so it fails for the same reasons as a
    // real run and stops short only of Run().
    if (request.dryRun) {
        WriteDryRun(session.out, false, delivery);
        return ExitStatus::Ok;
    }
    const Delivery::Ending ending = delivery.Run();
    const LineRecord& record = delivery.Book()[0];
    // If the run ended before a first attempt there is no result to tell, except for Unchanged,
    // which needs no attempt.
    if (record.attempts > 0 || record.state == LineState::Unchanged) {
        session.out << ShownText(target.unit->Fields().id) << ": " << Result(record, request)
                    << '\n';
    }
    // Flushed so that the result is out before the notes on reaching the unit are written.
    session.out.flush();
    WriteReachNotes(session, "set", delivery, discovery.units);
    return DeliveryStatus(delivery, ending);
}

}  // namespace quernet::cli
