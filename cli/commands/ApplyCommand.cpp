// apply: the changes of a plan, checked whole before anything is sent, then carried out and
// verified together.

#include <map>
#include <ostream>

#include "AddressUse.h"
#include "CommonChecks.h"
#include "Discover.h"
#include "Plan.h"
#include "Refusal.h"
#include "SendAndVerify.h"
#include "ShownText.h"
#include "Subcommands.h"
#include "Table.h"
#include "UnitOutput.h"

namespace quernet::cli {
namespace {

const char* ResultWord(const ChangeOutcome& outcome) {
    if (!outcome.sent) {
        return "not sent";
    }
    switch (outcome.verification.verdict) {
        case Verdict::Verified:
            return "verified";
        case Verdict::ReportsOther:
            return "reports other";
        case Verdict::NotSeen:
            break;
    }
    return "not seen";
}

/// The plan's line, ID and Idx of each change: the columns every line of apply's output begins
/// with.
struct Line {
    int line;
    std::string id;
    std::string idx;
};

Line LineOf(const Change& change, const FoundUnit& target) {
    const UnitFields fields = target.Fields();
    return {change.idAt->line, fields.id, fields.idx};
}

Json LineJson(const Line& line) {
    return {{"line", line.line}, {"id", ShownText(line.id)}, {"idx", ShownText(line.idx)}};
}

std::vector<std::string> LineColumns(const Line& line) {
    return {std::to_string(line.line), ShownText(line.id), ShownText(line.idx)};
}

/// What each change would send, without sending it.
void WriteDryRun(std::ostream& out, OutputFormat format, std::span<const Change> changes,
                 std::span<const FoundUnit* const> targets) {
    std::vector<std::vector<std::string>> table{{"LINE", "ID", "IDX", "COMMAND"}};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Line line = LineOf(changes[i], *targets[i]);
        const std::string command =
            BuildCommandText(CommandFor(changes[i], *targets[i])).value_or("");
        if (format == OutputFormat::JsonLines) {
            Json object = LineJson(line);
            object["command"] = ShownText(command);
            out << JsonLine(object) << '\n';
        } else {
            table.push_back(LineColumns(line));
            table.back().push_back(ShownText(command));
        }
    }
    if (format != OutputFormat::JsonLines) {
        WriteAlignedTable(out, table);
    }
}

/// One result per change; the status that sums them up.
ExitStatus WriteResults(std::ostream& out, OutputFormat format, std::span<const Change> changes,
                        std::span<const FoundUnit* const> targets, const Delivery& delivery) {
    std::vector<std::vector<std::string>> table{{"LINE", "ID", "IDX", "RESULT", "REPORTED"}};
    bool reportsOther = false;
    bool notSeen = false;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Line line = LineOf(changes[i], *targets[i]);
        const ChangeOutcome& outcome = delivery.outcomes[i];
        const std::optional<FoundUnit>& reported = outcome.verification.reported;
        if (format == OutputFormat::JsonLines) {
            Json object = LineJson(line);
            object["result"] = ResultWord(outcome);
            object["reported"] = reported ? UnitJson(*reported) : Json();
            out << JsonLine(object) << '\n';
        } else {
            table.push_back(LineColumns(line));
            table.back().push_back(ResultWord(outcome));
            table.back().push_back(reported ? ReportedConfiguration(reported->Fields()) : "");
        }
        reportsOther = reportsOther || outcome.verification.verdict == Verdict::ReportsOther;
        notSeen = notSeen || (outcome.sent && outcome.verification.verdict == Verdict::NotSeen);
    }
    if (format != OutputFormat::JsonLines) {
        WriteAlignedTable(out, table);
    }
    if (delivery.networkFailed) {
        return ExitStatus::NetworkFailure;
    }
    return reportsOther ? ExitStatus::ReportsOther
           : notSeen    ? ExitStatus::NotSeenAgain
                        : ExitStatus::Ok;
}

}  // namespace

ExitStatus Apply(Session& session, const ApplyRequest& request) {
    const auto read = ReadPlanFile(session, "apply", request.plan);
    if (const auto* status = std::get_if<ExitStatus>(&read)) {
        return *status;
    }
    const Plan& plan = std::get<Plan>(read);
    const std::string source = ShownUtf8(request.plan);
    if (TellRefusals(session.err, RuleRefusals(plan.changes, source), request.force)) {
        session.err << PROGRAM << ": apply: the plan breaks address rules; nothing was sent\n";
        return ExitStatus::BadPlan;
    }

    const Discovery discovery = Discover(session, {});
    if (discovery.result == FindResult::Failed) {
        return ExitStatus::NetworkFailure;
    }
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
        if (target.match != Match::Found) {
            TellNoTarget(session, change, target, where);
            ambiguous = ambiguous || target.match == Match::Ambiguous;
            missing = missing || target.match == Match::NotFound;
        } else if (const auto [line, first] = lines.emplace(target.unit, change.idAt->line);
                   !first) {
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
                             request.force)) {
        session.err << PROGRAM << ": apply: an address is in use; nothing was sent\n";
        return ExitStatus::InUse;
    }

    if (request.dryRun) {
        WriteDryRun(session.out, request.format, plan.changes, targets);
        return ExitStatus::Ok;
    }
    const Delivery delivery = SendAndVerify(session, plan.changes, targets, discovery.units.size(),
                                            request.verifyTimeout);
    return WriteResults(session.out, request.format, plan.changes, targets, delivery);
}

}  // namespace quernet::cli
