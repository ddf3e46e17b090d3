// apply: the changes of a plan, checked whole before anything is sent, then carried out and
// verified together.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>

#include "CommonChecks.h"
#include "Discover.h"
#include "Plan.h"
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
    std::ifstream file(request.plan, std::ios::binary);
    if (!file) {
        session.err << PROGRAM << ": apply: cannot read " << ShownUtf8(request.plan) << ": "
                    << std::strerror(errno) << '\n';
        return ExitStatus::Usage;
    }
    std::ostringstream text;
    text << file.rdbuf();
    const Plan plan = ReadPlan(text.str());
    for (const PlanError& error : plan.errors) {
        session.err << ShownUtf8(request.plan) << ':' << error.at.line << ':' << error.at.column
                    << ": " << error.message << '\n';
    }
    if (!plan.errors.empty()) {
        session.err << PROGRAM << ": apply: the plan has errors; nothing was sent\n";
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
    for (const Change& change : plan.changes) {
        const Target target = index.FindTarget(change);
        if (target.match != Match::Found) {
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

    if (request.dryRun) {
        WriteDryRun(session.out, request.format, plan.changes, targets);
        return ExitStatus::Ok;
    }
    const Delivery delivery = SendAndVerify(session, plan.changes, targets, discovery.units.size(),
                                            request.verifyTimeout);
    return WriteResults(session.out, request.format, plan.changes, targets, delivery);
}

}  // namespace quernet::cli
