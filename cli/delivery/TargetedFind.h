#pragma once
// A find for the unit interfaces of some changes: it ends as soon as each has answered, and
// while some have not, it probes again once the replies to the last probe have stopped coming,
// so that a unit that lost one probe is heard all the same. It lasts the window of "Find", so
// that a unit that answers late is heard as it would be there, and longer only where a LAN
// answers so slowly that the window held too few probes for a unit that loses some.

#include <functional>
#include <span>

#include "Change.h"
#include "Discover.h"
#include "Session.h"

namespace quernet::cli {

/// Passes from a probe to the next at least, and only once a pass has brought no new reply: the
/// replies to a probe come in a burst (twenty thousand units on a 100 Mbit/s link take a
/// second), and a unit that lost the probe answers the next.
inline constexpr int REPROBE_PASSES = 3;

/// Probes a find makes before it gives up on a unit that has not answered: one that loses 2 % of
/// what it hears loses all five with a chance of 3 in a billion. The window of "Find" holds nine
/// on a small LAN; a find that hears many units goes on past it until it has made them.
inline constexpr int PROBES_BEFORE_GIVING_UP = 5;

/// The longest a find goes on (passes), however slowly the replies come.
inline constexpr int MAX_PASSES = 4 * FIND_PASSES;

/// Told once, during the find, when every unit interface of the changes has answered: the one
/// heard for each change, in the changes' order.
using AllHeard = std::function<void(std::span<const FoundUnit> heard)>;

/// Every unit interface heard, as Discover gives them; the ones of `changes` are known to have
/// answered when the run ends before its window. `wholeWindow`: it does not end before the window
/// even then, so that every unit that answers "Find" is heard (what addresses are in use).
Discovery TargetedFind(Session& session, std::span<const Change* const> changes,
                       bool wholeWindow = false, AllHeard allHeard = {});

}  // namespace quernet::cli
