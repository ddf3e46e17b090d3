/*
 * Carries one command line from parsing through socket start-up to its subcommand, and is itself
 * the observer that the network operations report to. During a find the callbacks count passes and
 * kept replies for the progress display. Refused interfaces are collected as they occur and named
 * later, when a problem is shown. Progress is cleared before such a message so that the two do not
 * mix on the error stream.
 */
#include "Cli.h"

#include <array>
#include <cstring>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

#include "AddressEntry.h"
#include "UnitOutput.h"

namespace quernet::cli {

Cli::Cli(Environment& environment)
    : env_(environment), progress_(environment.err, environment.errIsTerminal) {}

ExitStatus Cli::Run(std::span<const char* const> args) {
    const auto parsed = ParseCommandLine(args, env_.out, env_.err);
    // A status in place of a request means parsing has already settled the outcome, so the run
    // ends before the sockets are started.
    if (const auto* status = std::get_if<ExitStatus>(&parsed)) {
        return *status;
    }
    if (!env_.sockets.Startup()) {
        env_.err << PROGRAM << ": the network failed: the socket layer cannot be used\n";
        return ExitStatus::NetworkFailure;
    }
    return std::visit(
        [this](const auto& request) {
            using T = std::decay_t<decltype(request)>;
            if constexpr (std::is_same_v<T, FindRequest>) {
                return Find(request);
            } else if constexpr (std::is_same_v<T, SetRequest>) {
                return Set(request);
            } else if constexpr (std::is_same_v<T, ApplyRequest>) {
                return Apply(request);
            } else {
                // Takes whatever type the branches above leave, so a new kind of request needs its
                // own branch before this one.
                return Doctor(request);
            }
        },
        std::get<Request>(parsed));
}

// Joins two results of one run: the ordered rows and the origin reported for each through the
// callback. The row's full text is the key, and emplace keeps the first origin if the same text is
// reported again. Unless units were found, the returned list stays empty.
Discovery Cli::Discover(FindOptions options) {
    std::unordered_map<std::string, ReplyOrigin> origins;
    // Reset here because StepFindProgress shows this count while the run is under way.
    answered_ = 0;
    options.onRow = [&](const std::string& row, const ReplyOrigin& origin) {
        origins.emplace(row, origin);
        ++answered_;
    };
    UnitList rows;
    Discovery discovery;
    discovery.result = FindUnits(env_.sockets, *this, rows, options);
    if (discovery.result == FindResult::UnitsFound) {
        discovery.units.reserve(rows.size());
        for (std::string& row : rows) {
            // Looked up before the row is moved from, since its text is the key; at() throws if a
            // row was listed without having been reported.
            const ReplyOrigin origin = origins.at(row);
            discovery.units.push_back(
                {std::move(row), origin.via.name, origin.via.address, origin.from});
        }
    }
    return discovery;
}

ConfigCommand CommandFor(const Change& change, const FoundUnit& target) {
    const UnitFields fields = target.Fields();
    // An empty Idx becomes NUL, because front() must not be called on an empty string.
    return ConfigCommand{fields.id,
                         change.dhcp ? 1 : 0,
                         change.addresses.ip,
                         change.addresses.netmask,
                         change.addresses.gateway,
                         fields.idx.empty() ? '\0' : fields.idx.front()};
}

// Call this only when there is no single target: every match other than NotFound is worded as an
// ambiguous ID, with each answering interface listed.
void Cli::TellNoTarget(const Change& change, const Target& target, std::string_view where) {
    env_.err << PROGRAM << ": " << where << ": ";
    const std::string interface = change.secondInterface ? " on a second interface (Idx 2)" : "";
    if (target.match == Match::NotFound) {
        env_.err << "no unit answers with ID " << ShownText(change.id) << interface << '\n';
        return;
    }
    env_.err << "two units answer with ID " << ShownText(change.id) << " (";
    for (std::size_t i = 0; i < target.answering.size(); ++i) {
        const UnitFields fields = target.answering[i]->Fields();
        env_.err << (i > 0 ? ", " : "") << "Idx " << ShownText(fields.idx) << " at "
                 << ShownText(fields.ip);
    }
    env_.err << "): a command carries only the ID and would reach both\n";
}

std::string RefusalText(const RefusedInterface& refused) {
    // Indexed by the refused step, so the order must follow that enumeration's values; at() throws
    // for a step beyond the three.
    static constexpr std::array<const char*, 3> CALLS{"socket", "bind", "sendto"};
    std::string text = ShownText(refused.interface.name) + " (" +
                       DottedAddress(refused.interface.address) +
                       "): " + CALLS.at(static_cast<std::size_t>(refused.step));
    // Error 0 marks a datagram that was sent only in part, for which there is no system error text
    // to show.
    if (refused.error == 0) {
        return text + " sent the datagram short";
    }
    return text + " failed with error " + std::to_string(refused.error) + " (" +
           std::strerror(refused.error) + ')';
}

void Cli::ShowProblem(NetProblem problem) {
    // No unit answering is not a failure of the network: each subcommand says what it means.
    if (problem != NetProblem::TcpIp) {
        return;
    }
    progress_.Clear();
    // Refusals name the interface and the call that failed, so they replace the general message
    // below.
    if (TellRefusals()) {
        return;
    }
    const int error = env_.sockets.LastError();
    env_.err << PROGRAM << ": the network failed: a UDP socket could not be made or used"
             << (error != 0 ? std::string(" (") + std::strerror(error) + ')' : "") << '\n';
}

void Cli::ShowBindFailed(unsigned error) {
    progress_.Clear();
    if (TellRefusals()) {
        return;
    }
    env_.err << PROGRAM << ": the network failed: bind failed with error " << error << " ("
             << std::strerror(static_cast<int>(error)) << ")\n";
}

// The index splits the list into told and untold. With 3 refusals and 1 told, this names the
// second and third; the next call finds 3 equal to 3 and returns false, and the caller then prints
// its general message.
bool Cli::TellRefusals() {
    if (refusalsTold_ == refused_.size()) {
        return false;
    }
    for (; refusalsTold_ < refused_.size(); ++refusalsTold_) {
        env_.err << PROGRAM << ": the network failed on " << RefusalText(refused_[refusalsTold_])
                 << '\n';
    }
    return true;
}

void Cli::InterfaceRefused(const RefusedInterface& refused) {
    refused_.push_back(refused);
}

// The range is not needed, as progress is shown as time; only the pass count starts afresh.
void Cli::ShowFindProgress(int /*lower*/, int /*upper*/, int /*step*/) {
    passes_ = 0;
}

void Cli::StepFindProgress() {
    ++passes_;
    // Time is derived from finished passes, not read from a clock: after 3 passes it is 3 times
    // FIND_PASS_MS.
    progress_.Finding(std::chrono::milliseconds(passes_ * FIND_PASS_MS), answered_);
}

void Cli::HideFindProgress() {
    progress_.Clear();
}

}  // namespace quernet::cli
