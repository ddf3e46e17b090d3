/*
 * Shared steps that subcommands run before they act: checking interface names, loading a plan,
 * running the find, and explaining why a change has no single target. The first two report their
 * own problems on the session and hand back an ExitStatus for the caller to return. The find is
 * tied to a LinkCheck that the caller owns, so address probes start while the find is still
 * listening. The target message is text only; choosing the exit status stays with the caller.
 */
#include "CommonChecks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <vector>

#include "EndpointSet.h"
#include "ShownText.h"
#include "TargetedFind.h"

namespace quernet::cli {

std::optional<ExitStatus> UnknownInterface(Session& session, std::span<const std::string> names,
                                           std::string_view subcommand) {
    // With no names given there is nothing to compare, so the interfaces are not even queried and
    // a failure to read them cannot end the command here.
    if (names.empty()) {
        return std::nullopt;
    }
    const auto interfaces = QueryInterfaces(session.sockets);
    if (!interfaces) {
        session.reporter.ShowProblem(NetProblem::TcpIp);
        return ExitStatus::NetworkFailure;
    }
    for (const std::string& name : names) {
        // Names must match exactly, and the first unknown one ends the check; later names are not
        // looked at.
        if (std::none_of(interfaces->begin(), interfaces->end(),
                         [&](const LocalInterface& i) { return i.name == name; })) {
            session.err << PROGRAM << ": " << subcommand << ": no local IPv4 interface is named \""
                        << ShownUtf8(name) << "\"; there are:";
            for (const LocalInterface& i : *interfaces) {
                session.err << ' ' << ShownUtf8(i.name);
            }
            session.err << '\n';
            return ExitStatus::Usage;
        }
    }
    return std::nullopt;
}

std::variant<Plan, ExitStatus> ReadPlanFile(Session& session, std::string_view subcommand,
                                            const std::string& path) {
    // Binary mode hands the plan's bytes to the parser without newline translation.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        session.err << PROGRAM << ": " << subcommand << ": cannot read " << ShownUtf8(path) << ": "
                    << std::strerror(errno) << '\n';
        return ExitStatus::Usage;
    }
    std::ostringstream text;
    // An empty file sets the fail bit of `text`, which does no harm: str() still gives an empty
    // string, and ReadPlan decides what that means.
    text << file.rdbuf();
    Plan plan = ReadPlan(text.str());
    // Every error is told before the status is returned, so the user can mend the whole plan in
    // one go.
    for (const PlanError& error : plan.errors) {
        session.err << ShownUtf8(path) << ':' << error.at.line << ':' << error.at.column << ": "
                    << error.message << '\n';
    }
    if (!plan.errors.empty()) {
        session.err << PROGRAM << ": " << subcommand << ": the plan has errors; nothing was sent\n";
        return ExitStatus::BadPlan;
    }
    return plan;
}

Discovery FindBeforeChecking(Session& session, std::span<const Change> changes,
                             std::span<const std::string> forced, LinkCheck& link) {
    std::vector<const Change*> awaited;
    for (const Change& change : changes) {
        awaited.push_back(&change);
    }
    // The callback holds `link` by reference and copies only the span `changes`, so the caller
    // must keep both the LinkCheck and the changes alive during the find.
    return TargetedFind(session, awaited, ListensWholeWindow(changes, forced),
                        [changes, &link](std::span<const FoundUnit> heard) {
                            link.ProbeAhead(ProbesAhead(changes, heard));
                        });
}

void TellNoTarget(Session& session, const Change& change, const Target& target,
                  std::string_view where) {
    std::ostream& err = session.err;
    err << PROGRAM << ": " << where << ": ";
    // Empty for the first interface, so the sentence below reads the same with or without it.
    const std::string interface = change.secondInterface ? " on a second interface (Idx 2)" : "";
    if (target.match == Match::NotFound) {
        err << "no unit answers with ID " << ShownText(change.id) << interface << '\n';
        return;
    }
    err << "two units answer with ID " << ShownText(change.id) << " (";
    for (std::size_t i = 0; i < target.answering.size(); ++i) {
        const UnitFields fields = target.answering[i]->Fields();
        err << (i > 0 ? ", " : "") << "Idx " << ShownText(fields.idx) << " at "
            << ShownText(fields.ip);
    }
    err << "): a command carries only the ID and would reach both\n";
}

}  // namespace quernet::cli
