#pragma once
// What subcommands check, and tell, before anything is sent: that interface names are the
// computer's, and that a change has exactly one unit interface to go to.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Change.h"
#include "ExitCodes.h"
#include "Session.h"
#include "UnitIndex.h"

namespace quernet::cli {

/// Usage when a name is not one of a local IPv4 interface (the user is told which there are),
/// NetworkFailure when they cannot be read; nothing when every name is one.
std::optional<ExitStatus> UnknownInterface(Session& session, std::span<const std::string> names,
                                           std::string_view subcommand);

/// Tells the user why `change` has no single target; `where` begins the line.
void TellNoTarget(Session& session, const Change& change, const Target& target,
                  std::string_view where);

}  // namespace quernet::cli
