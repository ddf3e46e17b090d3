#pragma once
// The discovery run: probe every interface, listen for three seconds, keep one row per unit
// interface.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "NetObserver.h"
#include "Sockets.h"
#include "UnitRow.h"

namespace quernet {

inline constexpr int FIND_PASSES = 30;
/// The pause after each receive pass, in milliseconds.
inline constexpr int FIND_PASS_MS = 100;
/// How long a pause lets replies gather after a wake that found only a few: a wake costs far
/// more than a read, and thousands of replies arriving one by one would cost one each. Faster
/// arrivals are read as they come; what gathers meanwhile (a few hundred datagrams at a
/// gigabit's line rate) fits an endpoint's receive buffer.
inline constexpr std::chrono::microseconds FIND_GATHER_TIME{200};
/// The find progress bar: one step per pass fills it once.
inline constexpr int FIND_PROGRESS_STEP = 100;

enum class FindResult {
    UnitsFound,
    Failed,   // the user has been told
    NoUnits,  // the user has been told
};

/// Where a kept reply came from.
struct ReplyOrigin {
    Ipv4Address from;    // the unit's source address
    LocalInterface via;  // the interface whose endpoint received it

    friend bool operator==(const ReplyOrigin&, const ReplyOrigin&) = default;
};

/// What a run does after a pass, as its caller decides (FindOptions::afterPass).
enum class AfterPass {
    ListenOn,
    ProbeAgain,  // from every endpoint: a unit that lost the probe gets another; the window stays
    End,         // the caller has heard what it waits for
};

/// How a run may differ from the window's; the defaults are exactly the window's run.
struct FindOptions {
    /// Probes and listens only on the interfaces with these names (every address of each);
    /// empty: on every interface.
    std::vector<std::string> interfaces;
    /// The listening window, in passes of FIND_PASS_MS.
    int passes = FIND_PASSES;
    /// Ends the run as soon as this many distinct unit interfaces have answered; 0: never early.
    std::size_t expect = 0;
    /// Called once for each row kept, when it is kept (before the list is ordered), with where
    /// it was first heard; `row` is valid during the call only. The rows of one run are all
    /// distinct.
    std::function<void(const std::string& row, const ReplyOrigin& origin)> onRow;
    /// Called after each pass and its pause with the pass's number (from 0) and how many
    /// replies were read in it, rows kept or not: whether replies still come. Unset: ListenOn.
    std::function<AfterPass(int pass, std::size_t replies)> afterPass;
};

/// Broadcasts the probe from every local interface and collects the replies into `found`,
/// ordered. The user has been told whatever went wrong by the time it returns. `found` is left
/// as it was when the run fails before it listens. Interfaces that refuse are left out; the box
/// of the first refusal comes once, after the run and before "No Units Found!".
FindResult FindUnits(Sockets& sockets, NetObserver& observer, UnitList& found,
                     const FindOptions& options = {});

}  // namespace quernet
