#pragma once
// A find for the unit interfaces of some changes: it ends as soon as each has answered, and
// while some have not, it probes again once the replies to the last probe have stopped coming,
// so that a unit that lost one probe is heard all the same, a little later each time. Never longer
// than the window of "Find", so that a unit that answers late is heard as it would be there.

#include <span>

#include "Change.h"
#include "Discover.h"
#include "Session.h"

namespace quernet::cli {

/// Passes after the first probe before the second may go, once a pass has brought no new reply;
/// each later one waits twice as long as the one before. The replies to a probe come in a burst
/// (twenty thousand units take a second or two), a unit that lost the probe answers the next,
/// and a unit that is not there costs every unit that is a few replies, not one every pass.
inline constexpr int REPROBE_PASSES = 3;

/// Every unit interface heard, as Discover gives them; the ones of `changes` are known to have
/// answered when the run ends before its window.
Discovery TargetedFind(Session& session, std::span<const Change* const> changes);

}  // namespace quernet::cli
