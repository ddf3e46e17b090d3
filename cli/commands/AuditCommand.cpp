// audit: whether the units are as a plan has them, found out with one find and nothing sent.

#include <optional>
#include <ostream>
#include <unordered_set>
#include <variant>

#include "CommonChecks.h"
#include "Discover.h"
#include "ShownText.h"
#include "Subcommands.h"
#include "Table.h"
#include "UnitOutput.h"

namespace quernet::cli {
namespace {

// The four states are printed word for word in the table and as "state" in JSON, and AUDIT_FOOTER
// quotes them, so a change here has to be made there too.
constexpr const char* AS_PLANNED = "as planned";
constexpr const char* DIFFERS = "differs";
constexpr const char* MISSING = "missing";
constexpr const char* NOT_IN_PLAN = "not in plan";

/// One line of the audit: a line of the plan, or a unit interface that it does not name.
struct AuditLine {
    // Empty for a unit interface that no line of the plan names: JSON then has null and the table
    // "-".
    std::optional<int> line;  // of the plan
    std::string id;           // bytes, as the unit or the plan has it
    std::string idx;
    const char* state;
    std::optional<FoundUnit> reported;  // none when missing
};

// JSON objects go out one by one, while table rows are gathered first, as a column's width is
// known only after the last row. With no lines at all the table still has its header and JSON has
// no output.
void WriteAudit(std::ostream& out, OutputFormat format, std::span<const AuditLine> lines) {
    std::vector<std::vector<std::string>> table{{"LINE", "ID", "IDX", "STATE", "REPORTED"}};
    for (const AuditLine& line : lines) {
        if (format == OutputFormat::JsonLines) {
            Json object = Json::object();
            object["line"] = line.line ? Json(*line.line) : Json();
            object["id"] = Latin1ToUtf8(line.id);
            object["idx"] = Latin1ToUtf8(line.idx);
            object["state"] = line.state;
            object["reported"] = line.reported ? UnitJson(*line.reported) : Json();
            out << JsonLine(object) << '\n';
        } else {
            table.push_back({line.line ? std::to_string(*line.line) : "-", ShownText(line.id),
                             ShownText(line.idx), line.state,
                             line.reported ? ReportedConfiguration(line.reported->Fields()) : ""});
        }
    }
    if (format != OutputFormat::JsonLines) {
        WriteAlignedTable(out, table);
    }
}

}  // namespace

ExitStatus Audit(Session& session, const AuditRequest& request) {
    const auto read = ReadPlanFile(session, "audit", request.plan);
    if (const auto* status = std::get_if<ExitStatus>(&read)) {
        return *status;
    }
    const Plan& plan = std::get<Plan>(read);
    const Discovery discovery = Discover(session, {});
    if (discovery.result == FindResult::Failed) {
        return ExitStatus::NetworkFailure;
    }

    const UnitIndex index(discovery.units);
    std::vector<AuditLine> lines;
    // Holds addresses of elements of discovery.units, so the later lookup by &unit works only
    // while that vector stays as it is.
    std::unordered_set<const FoundUnit*> named;
    bool differs = false;
    bool missing = false;
    for (const Change& change : plan.changes) {
        for (const FoundUnit* unit : index.FindTarget(change).answering) {
            // An Idx other than "2", so also "-", counts as the first interface. If the plan names
            // only the first interface of a unit that answers with "1" and "2", the "2" stays out
            // of the set and is listed as not in plan.
            if ((unit->Fields().idx == "2") == change.secondInterface) {
                named.insert(unit);
            }
        }
        Verification verification = index.Verify(change);
        const char* state = verification.verdict == Verdict::Verified       ? AS_PLANNED
                            : verification.verdict == Verdict::ReportsOther ? DIFFERS
                                                                            : MISSING;
        differs = differs || verification.verdict == Verdict::ReportsOther;
        missing = missing || verification.verdict == Verdict::NotSeen;
        // The verdict has been read by now, so the reported unit can be moved out rather than
        // copied.
        lines.push_back({change.idAt->line, change.id, change.secondInterface ? "2" : "1", state,
                         std::move(verification.reported)});
    }
    // Runs after the whole plan has been gone through, as a later line may still name a unit.
    for (const FoundUnit& unit : discovery.units) {
        if (!named.contains(&unit)) {
            const UnitFields fields = unit.Fields();
            lines.push_back({std::nullopt, fields.id, fields.idx, NOT_IN_PLAN, unit});
        }
    }
    WriteAudit(session.out, request.format, lines);
    // A difference outranks a missing unit: with one of each the status is ReportsOther. Units
    // that are not in the plan leave the status as it is.
    return differs ? ExitStatus::ReportsOther : missing ? ExitStatus::NotFound : ExitStatus::Ok;
}

}  // namespace quernet::cli
