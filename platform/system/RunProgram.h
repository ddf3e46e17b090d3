#pragma once
// Runs another program with a fixed argument vector, never through a shell, and collects what it
// writes.

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace quernet {

struct ProgramRun {
    bool started = false;  // false: not found or could not be started
    int status = -1;       // its exit status; 128 + the signal when one ended it
    std::string out;
    std::string err;
    bool timedOut = false;    // killed at the time limit
    bool overflowed = false;  // killed at the output cap; out and err hold what came until then
};

/// Bounds for a program whose output is read as untrusted input. A program stopped at a bound
/// is killed with every process it started in its own process group.
struct RunLimits {
    std::optional<std::chrono::milliseconds> time;
    std::optional<std::size_t> output;  // bytes of its output and errors together
};

/// Runs `argv` (argv[0] looked up on PATH) with no input and waits for it, within `limits`.
ProgramRun RunProgram(std::span<const std::string> argv, const RunLimits& limits = {});

/// Whether this process runs as the superuser.
bool IsSuperuser();

}  // namespace quernet
