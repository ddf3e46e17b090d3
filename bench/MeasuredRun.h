#pragma once
// A program run by a benchmark and measured: each line of its output as it comes, when the last
// came, its exit status, its CPU time and its peak memory.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quernet::bench {

struct Measured {
    using Seconds = std::chrono::duration<double>;

    int exit = -1;                     // 128 + the signal when one ended it
    std::optional<Seconds> firstLine;  // from the start; none when it wrote none
    Seconds lastLine{};
    Seconds took{};   // from the start to its end
    Seconds cpu{};    // user and system
    long peakKb = 0;  // its largest resident set
};

/// Runs `argv` (a path, no shell), handing `line` each line of its standard output as it comes.
Measured MeasuredRun(const std::vector<std::string>& argv,
                     const std::function<void(const std::string& line)>& line);

}  // namespace quernet::bench
