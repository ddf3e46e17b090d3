// apply: a plan is the state its units should be in. The plan and the units are checked whole
// before anything is sent; then every line that is not as planned is delivered and verified.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <variant>
#include <vector>

#include "CommonChecks.h"
#include "Delivery.h"
#include "DeliveryOutput.h"
#include "Plan.h"
#include "ShownText.h"
#include "Subcommands.h"
#include "TargetedFind.h"

namespace quernet::cli {
namespace {

/// The plan of the request, or the status to end with once its errors have been told.
std::variant<Plan, ExitStatus> ReadPlanFile(Session& session, const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        session.err << PROGRAM << ": apply: cannot read " << ShownUtf8(path) << ": "
                    << std::strerror(errno) << '\n';
        return ExitStatus::Usage;
    }
    std::ostringstream text;
    text << file.rdbuf();
    Plan plan = ReadPlan(text.str());
    for (const PlanError& error : plan.errors) {
        session.err << ShownUtf8(path) << ':' << error.at.line << ':' << error.at.column << ": "
                    << error.message << '\n';
    }
    if (!plan.errors.empty()) {
        session.err << PROGRAM << ": apply: the plan has errors; nothing was sent\n";
        return ExitStatus::BadPlan;
    }
    return plan;
}

/// Everything that is checked before anything is sent, each problem told with its place in
/// the plan: that each line has exactly one unit interface to go to (with --skip-missing a line
/// that none answers for is left out). The target of each line (null: not found), or the status
/// to end with.
std::variant<std::vector<const FoundUnit*>, ExitStatus> CheckBeforeSending(
    Session& session, const ApplyRequest& request, const Plan& plan, const UnitIndex& index) {
    std::vector<const FoundUnit*> targets;
    bool ambiguous = false;
    bool missing = false;
    for (const Change& change : plan.changes) {
        const Target target = index.FindTarget(change);
        const bool skipped = target.match == Match::NotFound && request.skipMissing;
        if (target.match != Match::Found && !skipped) {
            const std::string where = ShownUtf8(request.plan) + ':' +
                                      std::to_string(change.idAt->line) + ':' +
                                      std::to_string(change.idAt->column);
            TellNoTarget(session, change, target, where);
            ambiguous = ambiguous || target.match == Match::Ambiguous;
            missing = missing || target.match == Match::NotFound;
        }
        targets.push_back(target.unit);
    }
    if (ambiguous || missing) {
        session.err << PROGRAM << ": apply: nothing was sent\n";
        return ambiguous ? ExitStatus::Ambiguous : ExitStatus::NotFound;
    }
    return targets;
}

}  // namespace

ExitStatus Apply(Session& session, const ApplyRequest& request) {
    const auto read = ReadPlanFile(session, request.plan);
    if (const auto* status = std::get_if<ExitStatus>(&read)) {
        return *status;
    }
    const Plan& plan = std::get<Plan>(read);

    std::vector<const Change*> changes;
    for (const Change& change : plan.changes) {
        changes.push_back(&change);
    }
    const Discovery discovery = TargetedFind(session, changes);
    if (discovery.result == FindResult::Failed) {
        return ExitStatus::NetworkFailure;
    }
    const UnitIndex index(discovery.units);
    const auto checked = CheckBeforeSending(session, request, plan, index);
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
    return DeliveryStatus(delivery, ending);
}

}  // namespace quernet::cli
