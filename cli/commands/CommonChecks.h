#pragma once
// What subcommands check, and tell, before anything is sent: that interface names are the
// computer's, that a plan file reads without error, and that a change has exactly one unit
// interface to go to.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "AddressUse.h"
#include "Change.h"
#include "Discover.h"
#include "ExitCodes.h"
#include "Plan.h"
#include "Session.h"
#include "UnitIndex.h"

namespace quernet::cli {

/// Usage when a name is not one of a local IPv4 interface (the user is told which there are),
/// NetworkFailure when they cannot be read; nothing when every name is one.
std::optional<ExitStatus> UnknownInterface(Session& session, std::span<const std::string> names,
                                           std::string_view subcommand);

/// The plan in the file `path`; or, once its errors are told with their lines and columns, the
/// status to end with (Usage: unreadable, BadPlan: errors).
std::variant<Plan, ExitStatus> ReadPlanFile(Session& session, std::string_view subcommand,
                                            const std::string& path);

/// The find before the checks of `changes` (TargetedFind): it listens its whole window where an
/// address in use must be found, and as soon as each unit has answered, `link` begins the probes
/// for their new addresses, whose wait then passes while the find listens on.
Discovery FindBeforeChecking(Session& session, std::span<const Change> changes,
                             std::span<const std::string> forced, LinkCheck& link);

/// Tells the user why `change` has no single target; `where` begins the line.
void TellNoTarget(Session& session, const Change& change, const Target& target,
                  std::string_view where);

}  // namespace quernet::cli
