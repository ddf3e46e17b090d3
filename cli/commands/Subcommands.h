#pragma once
// quernet-cli's subcommands, each in the file of its own name, and the dispatch to them.

#include <span>

#include "CommandLine.h"
#include "ExitCodes.h"
#include "Session.h"

namespace quernet::cli {

/// Runs the command line `args`, the program's name first.
ExitStatus RunCommandLine(Session& session, std::span<const char* const> args);

ExitStatus Find(Session& session, const FindRequest& request);
ExitStatus Set(Session& session, const SetRequest& request);
ExitStatus Apply(Session& session, const ApplyRequest& request);
ExitStatus Doctor(Session& session, const DoctorRequest& request);
/// plan (not Plan, which is what it writes).
ExitStatus MakePlan(Session& session, const PlanRequest& request);
ExitStatus Audit(Session& session, const AuditRequest& request);
ExitStatus Watch(Session& session, const WatchRequest& request);
ExitStatus Commission(Session& session, const CommissionRequest& request);
ExitStatus Open(Session& session, const OpenRequest& request);

}  // namespace quernet::cli
