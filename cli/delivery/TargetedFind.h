#pragma once
// A find for the unit interfaces of some changes: it ends as soon as each has answered, and
// while some have not, it probes again once the replies to the last probe have stopped coming,
// so that a unit that lost one probe is heard all the same. Never longer than the window of
// "Find", so that a unit that answers late is heard as it would be there.

#include <span>

#include "Change.h"
#include "Discover.h"
#include "Session.h"

namespace quernet::cli {

/// Passes without a new reply after which a probe goes out again, at most this often: long
/// enough for the replies of twenty thousand units to have come in.
inline constexpr int REPROBE_PASSES = 5;

/// Every unit interface heard, as Discover gives them; the ones of `changes` are known to have
/// answered when the run ends before its window.
Discovery TargetedFind(Session& session, std::span<const Change* const> changes);

}  // namespace quernet::cli
