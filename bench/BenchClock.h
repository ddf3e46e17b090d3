#pragma once
// Timing helpers of the benchmarks.

#include <algorithm>
#include <chrono>
#include <vector>

namespace quernet::bench {

using Clock = std::chrono::steady_clock;

inline double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// The middle value of the samples (the upper middle of an even number).
inline double Median(std::vector<double> samples) {
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

}  // namespace quernet::bench
