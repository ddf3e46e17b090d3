#pragma once
// Runs another program with a fixed argument vector, never through a shell, and collects what it
// writes.

#include <span>
#include <string>

namespace quernet {

struct ProgramRun {
    bool started = false;  // false: not found or could not be started
    int status = -1;       // its exit status; 128 + the signal when one ended it
    std::string out;
    std::string err;
};

/// Runs `argv` (argv[0] looked up on PATH) with no input and waits for it.
ProgramRun RunProgram(std::span<const std::string> argv);

/// Whether this process runs as the superuser.
bool IsSuperuser();

}  // namespace quernet
