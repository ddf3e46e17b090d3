#pragma once
// Pacing: events spaced by the rate they may go at, on the sockets' clock, so that a burst of
// commands never reaches the units faster than the slowest of them takes datagrams in.

#include <chrono>
#include <optional>

#include "Sockets.h"

namespace quernet::cli {

class RateLimiter {
  public:
    /// At most `perSecond` events a second (more than 0) on average, and never more than
    /// `burst` (1 or more) at once.
    RateLimiter(Sockets& sockets, double perSecond, int burst);

    /// Returns when the next event may go: at once for the first, then by a fixed schedule of
    /// one slot per 1/rate, never ahead of it, so that pauses that end a little late do not
    /// slow the rate down. The events of `burst` slots go together when the last of them has
    /// come (one wake for them all), and a caller that fell behind (a pause of this computer)
    /// gives up the slots beyond a burst: never more than `burst` events at once, never a
    /// burst that would fill a unit's queue.
    void Wait();

  private:
    Sockets& sockets_;
    std::chrono::microseconds interval_;
    std::chrono::microseconds catchUp_;  // how far behind the schedule the next event may be
    std::optional<std::chrono::microseconds> next_;  // the next event's slot, after the first
};

}  // namespace quernet::cli
