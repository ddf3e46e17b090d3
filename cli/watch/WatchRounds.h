#pragma once
// The rounds of watch and commission: a discovery run at a steady interval until the user asks
// the program to end, each run handed on as it ends.

#include <chrono>
#include <functional>
#include <span>
#include <string>

#include "Discover.h"
#include "Session.h"

namespace quernet::cli {

/// A discovery run every `interval` from the start of one to the start of the next, each
/// listening for the interval (at most the window of "Find"), on `interfaces` (every one when
/// empty); `round` hears each run, and ends the watch by returning false. Ends too before a run,
/// or in the pause between two, once the session's stop has been asked for; a round in progress
/// is finished first.
void WatchRounds(Session& session, std::span<const std::string> interfaces,
                 std::chrono::milliseconds interval,
                 const std::function<bool(const Discovery&)>& round);

}  // namespace quernet::cli
