/*
 * Repeats discovery at a steady beat and hands each result to a callback, until that returns false
 * or a stop is asked for.
 */
#include "WatchRounds.h"

#include <algorithm>

namespace quernet::cli {

using std::chrono::microseconds;
using std::chrono::milliseconds;

void WatchRounds(Session& session, std::span<const std::string> interfaces, milliseconds interval,
                 const std::function<bool(const Discovery&)>& round) {
    const auto stopping = [&session] { return session.stopRequested && session.stopRequested(); };
    FindOptions options;
    options.interfaces.assign(interfaces.begin(), interfaces.end());
    // 1000 ms gives 10 passes; 50 ms gives 0, raised to 1; 5000 ms gives 50, cut to 30.
    options.passes = std::clamp(static_cast<int>(interval.count() / FIND_PASS_MS), 1, FIND_PASSES);
    Sockets& sockets = session.sockets;
    while (!stopping()) {
        // Taken before the run, so the run and the callback use up part of the interval; if they
        // overrun it, no pause follows.
        const microseconds next = sockets.Now() + interval;
        if (!round(Discover(session, options))) {
            return;
        }
        // Short slices, so that a stop asked for in the pause ends it soon.
        for (microseconds now = sockets.Now(); now < next && !stopping(); now = sockets.Now()) {
            sockets.WaitReadable({},
                                 std::min<microseconds>(next - now, milliseconds(FIND_PASS_MS)));
        }
    }
}

}  // namespace quernet::cli
