// apply: a plan is the state its units should be in. The plan and the units are checked whole
// before anything is sent; then every line that is not as planned is delivered and verified.

#include <map>
#include <ostream>
#include <variant>
#include <vector>

#include "AddressUse.h"
#include "CommonChecks.h"
#include "Delivery.h"
#include "DeliveryOutput.h"
#include "Plan.h"
#include "Refusal.h"
#include "ShownText.h"
#include "Subcommands.h"

namespace quernet::cli {
namespace {

/// Everything about the units that is checked before anything is sent, each problem told with
/// its place in the plan: that each line has exactly one unit interface to go to (with
/// --skip-missing a line that none answers for is left out), that no two lines are one unit, and
/// that no new address is in use. The target of each line (null: not found), or the status to
/// end with.
std::variant<std::vector<const FoundUnit*>, ExitStatus> CheckBeforeSending(
    Session& session, const ApplyRequest& request, const Plan& plan, const Discovery& discovery,
    LinkCheck& link) {
    const std::string source = ShownUtf8(request.plan);
    const UnitIndex index(discovery.units);
    std::vector<const FoundUnit*> targets;
    bool ambiguous = false;
    bool missing = false;
    bool twice = false;
    std::map<const FoundUnit*, int> lines;
    for (const Change& change : plan.changes) {
        const Target target = index.FindTarget(change);
        const std::string where = source + ':' + std::to_string(change.idAt->line) + ':' +
                                  std::to_string(change.idAt->column);
        const bool skipped = target.match == Match::NotFound && request.skipMissing;
        if (target.match != Match::Found && !skipped) {
            TellNoTarget(session, change, target, where);
            ambiguous = ambiguous || target.match == Match::Ambiguous;
            missing = missing || target.match == Match::NotFound;
        } else if (const auto [line, first] = lines.emplace(target.unit, change.idAt->line);
                   target.unit != nullptr && !first) {
            // IDs that differ in the plan and match one unit: case, or zeros a spreadsheet took.
            session.err << where << ": id: " << ShownUtf8(change.id) << " is the unit "
                        << ShownText(target.unit->Fields().id) << " of line " << line->second
                        << '\n';
            twice = true;
        }
        targets.push_back(target.unit);
    }
    if (ambiguous || missing || twice) {
        session.err << PROGRAM << ": apply: nothing was sent\n";
        return ambiguous ? ExitStatus::Ambiguous
               : missing ? ExitStatus::NotFound
                         : ExitStatus::BadPlan;
    }
    if (RefuseAddressesInUse(session, "apply", plan.changes, targets, discovery.units, source,
                             request.force, link)) {
        session.err << PROGRAM << ": apply: an address is in use; nothing was sent\n";
        return ExitStatus::InUse;
    }
    return targets;
}

}  // namespace

ExitStatus Apply(Session& session, const ApplyRequest& request) {
    const auto read = ReadPlanFile(session, "apply", request.plan);
    if (const auto* status = std::get_if<ExitStatus>(&read)) {
        return *status;
    }
    const Plan& plan = std::get<Plan>(read);
    if (TellRefusals(session.err, RuleRefusals(plan.changes, ShownUtf8(request.plan)),
                     request.force)) {
        session.err << PROGRAM << ": apply: the plan breaks address rules; nothing was sent\n";
        return ExitStatus::BadPlan;
    }

    LinkCheck link(session.link);
    const Discovery discovery = FindBeforeChecking(session, plan.changes, request.force, link);
    if (discovery.result == FindResult::Failed) {
        return ExitStatus::NetworkFailure;
    }
    const auto checked = CheckBeforeSending(session, request, plan, discovery, link);
    if (const auto* status = std::get_if<ExitStatus>(&checked)) {
        return *status;
    }
    const auto& targets = std::get<std::vector<const FoundUnit*>>(checked);

    const bool json = request.format == OutputFormat::JsonLines;
    Delivery delivery(session, plan.changes, targets, request.delivery);
    if (request.dryRun) {
        WriteDryRun(session.out, json, delivery);
        return ExitStatus::Ok;
    }
    const Delivery::Ending ending = delivery.Run();
    WriteResults(session.out, json, delivery);
    WriteSummary(session.out, session.err, json, "apply", delivery.Book().Count());
    WriteReachNotes(session, "apply", delivery, discovery.units);
    return DeliveryStatus(delivery, ending);
}

}  // namespace quernet::cli
