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
    if (now < *next_) {
        // Each wake costs this computer a switch of tasks, more than sending does: it wakes
        // once for a burst, when the burst's last slot has come.
        const microseconds wake = *next_ + catchUp_;
        while (now < wake) {
            sockets_.WaitReadable({}, wake - now);
            now = sockets_.Now();
        }
    }
    // The slots further behind than the burst allows are given up.
    next_ = std::max(*next_, now - catchUp_) + interval_;
}

}  // namespace quernet::cli
