// set: one unit interface gets DHCP or fixed addresses, and the change is verified.

#include <ostream>

#include "AddressUse.h"
#include "CommonChecks.h"
#include "Discover.h"
#include "Refusal.h"
#include "SendAndVerify.h"
#include "ShownText.h"
#include "Subcommands.h"
#include "UnitOutput.h"

namespace quernet::cli {

ExitStatus Set(Session& session, const SetRequest& request) {
    const Change& change = request.change;
    if (!IsSendableId(change.id)) {
        session.err << PROGRAM << ": set: no command can carry the ID \"" << ShownText(change.id)
                    << "\": it holds a blank or a control character\n";
        return ExitStatus::Usage;
    }
    const std::string source = std::string(PROGRAM) + ": set";
    if (TellRefusals(session.err, RuleRefusals({&change, 1}, source), request.force)) {
        session.err << PROGRAM << ": set: nothing was sent\n";
        return ExitStatus::Usage;
    }
    const Discovery discovery = Discover(session, {});
    if (discovery.result == FindResult::Failed) {
        return ExitStatus::NetworkFailure;
    }
    const UnitIndex index(discovery.units);
    const Target target = index.FindTarget(change);
    if (target.match != Match::Found) {
        TellNoTarget(session, change, target, "set");
        session.err << PROGRAM << ": set: nothing was sent\n";
        return target.match == Match::Ambiguous ? ExitStatus::Ambiguous : ExitStatus::NotFound;
    }
    if (RefuseAddressesInUse(session, "set", {&change, 1}, {&target.unit, 1}, discovery.units,
                             source, request.force)) {
        session.err << PROGRAM << ": set: an address is in use; nothing was sent\n";
        return ExitStatus::InUse;
    }

    const Delivery delivery =
        SendAndVerify(session, {&change, 1}, {&target.unit, 1}, discovery.units.size(),
                      request.verify ? std::optional(request.verifyTimeout) : std::nullopt);
    const ChangeOutcome& outcome = delivery.outcomes.front();
    const std::string id = ShownText(target.unit->Fields().id);
    if (!outcome.sent) {
        return delivery.networkFailed ? ExitStatus::NetworkFailure : ExitStatus::Usage;
    }
    if (!request.verify) {
        session.out << id << ": sent\n";
        return delivery.networkFailed ? ExitStatus::NetworkFailure : ExitStatus::Ok;
    }
    const Verification& verification = outcome.verification;
    switch (verification.verdict) {
        case Verdict::Verified:
            session.out << id
                        << ": verified: " << ReportedConfiguration(verification.reported->Fields())
                        << '\n';
            return ExitStatus::Ok;
        case Verdict::ReportsOther:
            session.out << id << ": not verified: the unit reports "
                        << ReportedConfiguration(verification.reported->Fields()) << '\n';
            return ExitStatus::ReportsOther;
        case Verdict::NotSeen:
            break;
    }
    session.out << id << ": not verified: not seen again within "
                << request.verifyTimeout.count() / 1000.0 << " s\n";
    return delivery.networkFailed ? ExitStatus::NetworkFailure : ExitStatus::NotSeenAgain;
}

}  // namespace quernet::cli
