#pragma once
// The input of a small unit: it takes in what it hears one datagram after another, each in the
// same time, and holds only a few that it has not taken in yet. Kept as the time its queue
// empties, so that twenty thousand units cost twenty thousand time points.

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace quernet::sim {

/// The simulator's time: given by its caller, never read from a clock of its own.
using Clock = std::chrono::steady_clock;

class UnitQueue {
  public:
    /// Whether a datagram heard at `now` finds room, in a unit that takes `service` for each
    /// and holds at most `capacity` (0: any number) not yet taken in; if so it is the last in
    /// the queue, taken in at EmptyAt(). Datagrams are offered in the order they are heard.
    /// Defined here, to be inlined: each datagram is offered to every unit.
    bool Offer(Clock::time_point now, std::size_t capacity, Clock::duration service) {
        // Those that wait, the one being taken in included, end `service` apart, the last at
        // emptyAt_: `capacity` of them wait while more than capacity - 1 services are left.
        // Said without a division.
        if (capacity > 0 && emptyAt_ - now > service * static_cast<Clock::rep>(capacity - 1)) {
            return false;
        }
        emptyAt_ = std::max(emptyAt_, now) + service;
        return true;
    }

    /// When the unit has taken in every datagram that found room.
    Clock::time_point EmptyAt() const { return emptyAt_; }

  private:
    Clock::time_point emptyAt_{};
};

}  // namespace quernet::sim
