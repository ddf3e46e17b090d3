#pragma once
// How a delivery paces, retries and verifies: what set and apply take from the command line.

#include <chrono>
#include <optional>

namespace quernet::cli {

/// Datagrams a second that the default rate lets every unit hear: the commands on every
/// interface they go out on (each unit on the segment hears each of them) and the probes. A
/// small unit that takes 200 us for each datagram it hears and holds 8 it has not yet taken in
/// (5,000 a second) is then busy a fifth of the time, so that a late pause of this computer or
/// of the network, which brings a few commands close together, never fills its queue.
inline constexpr double DEFAULT_HEARD_PER_SECOND = 1000;

/// Datagrams that reach a unit back to back at most (the commands of a burst times the
/// interfaces they go out on): half a small unit's queue. The commands of a burst go out
/// together, one wake of this computer for them all, and no more than a burst when it catches
/// up after a pause.
inline constexpr int BURST_HEARD = 4;

/// Commands to one unit interface at most: one that loses each with a chance of 2 % loses all
/// of them with a chance of 3 in a billion.
inline constexpr int DEFAULT_ATTEMPTS = 5;

/// How long finds go on after the last attempt for units not heard since their command.
inline constexpr std::chrono::milliseconds DEFAULT_VERIFY_TIMEOUT{30000};

struct DeliveryOptions {
    /// Commands a second at most; 0: DEFAULT_HEARD_PER_SECOND divided by the interfaces the
    /// commands go out on.
    double rate = 0;
    int attempts = DEFAULT_ATTEMPTS;
    /// None: one attempt, and no find after it.
    std::optional<std::chrono::milliseconds> verifyTimeout = DEFAULT_VERIFY_TIMEOUT;
};

}  // namespace quernet::cli
