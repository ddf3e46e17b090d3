/*
 * Turns the command line into a request, starts the socket layer and hands the request to the one
 * subcommand that serves its type. The subcommand's exit status is returned unchanged. Parsing
 * comes first, so a command line that ends there never touches the network.
 */
#include <ostream>
#include <type_traits>
#include <variant>

#include "Subcommands.h"

namespace quernet::cli {

ExitStatus RunCommandLine(Session& session, std::span<const char* const> args) {
    const auto parsed = ParseCommandLine(args, session.out, session.err);
    // The parser yields either a request or a status to end with at once; past this point `parsed`
    // holds a Request, which std::get below relies on.
    if (const auto* status = std::get_if<ExitStatus>(&parsed)) {
        return *status;
    }
    if (!session.sockets.Startup()) {
        session.err << PROGRAM << ": the network failed: the socket layer cannot be used\n";
        return ExitStatus::NetworkFailure;
    }
    return std::visit(
        [&session](const auto& request) {
            using T = std::decay_t<decltype(request)>;
            if constexpr (std::is_same_v<T, FindRequest>) {
                return Find(session, request);
            } else if constexpr (std::is_same_v<T, SetRequest>) {
                return Set(session, request);
            } else if constexpr (std::is_same_v<T, ApplyRequest>) {
                return Apply(session, request);
            } else if constexpr (std::is_same_v<T, PlanRequest>) {
                return MakePlan(session, request);
            } else if constexpr (std::is_same_v<T, AuditRequest>) {
                return Audit(session, request);
            } else if constexpr (std::is_same_v<T, WatchRequest>) {
                return Watch(session, request);
            } else if constexpr (std::is_same_v<T, CommissionRequest>) {
                return Commission(session, request);
            } else if constexpr (std::is_same_v<T, OpenRequest>) {
                return Open(session, request);
            } else {
                // DoctorRequest has no test of its own: whatever matches no branch above ends up
                // here. A new request type needs its branch before this one.
                return Doctor(session, request);
            }
        },
        std::get<Request>(parsed));
}

}  // namespace quernet::cli
