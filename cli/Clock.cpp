/*
 * Reads the steady clock, which changes to the system's date cannot move, and pauses by blocking
 * the calling thread.
 */
#include "Clock.h"

#include <thread>

namespace quernet::cli {

std::chrono::milliseconds SystemClock::Now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void SystemClock::Pause(std::chrono::milliseconds time) {
    std::this_thread::sleep_for(time);
}

}  // namespace quernet::cli
