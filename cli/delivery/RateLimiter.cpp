#include "RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace quernet::cli {

using std::chrono::microseconds;

RateLimiter::RateLimiter(Sockets& sockets, double perSecond)
    : sockets_(sockets),
      interval_(std::max(microseconds(1), microseconds(std::llround(1e6 / perSecond)))) {}

void RateLimiter::Wait() {
    microseconds now = sockets_.Now();
    if (!next_) {
        next_ = now + interval_;
        return;
    }
    while (now < *next_) {
        sockets_.WaitReadable({}, *next_ - now);
        now = sockets_.Now();
    }
    // A slot more than one interval behind is given up: the late caller gets this one and the
    // next one right after, then the schedule goes on from now.
    next_ = std::max(*next_, now - interval_) + interval_;
}

}  // namespace quernet::cli
