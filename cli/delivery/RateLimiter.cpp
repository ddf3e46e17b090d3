#include "RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace quernet::cli {

using std::chrono::microseconds;

RateLimiter::RateLimiter(Sockets& sockets, double perSecond, int burst)
    : sockets_(sockets),
      interval_(std::max(microseconds(1), microseconds(std::llround(1e6 / perSecond)))),
      catchUp_(interval_ * (std::max(burst, 1) - 1)) {}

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
    // The slots further behind than the burst allows are given up.
    next_ = std::max(*next_, now - catchUp_) + interval_;
}

}  // namespace quernet::cli
