#pragma once
// Runs another program with a fixed argument vector, never through a shell, and collects what it
// writes: to its end (RunProgram), or while its owner reads its lines, signals it and waits for it
// (RunningProgram).

#include <sys/types.h>

#include <array>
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

/// A program started with no input, `argv[0]` looked up on PATH. What it writes is read while it
/// runs, so that it never stops on a full pipe. One still running when this goes is killed, and
/// so is one that reaches a bound of `limits`.
class RunningProgram {
  public:
    explicit RunningProgram(std::span<const std::string> argv, const RunLimits& limits = {});
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    /// The next line of its output, without the line break, once it has written it whole; nullopt
    /// when its output has ended. Lines returned here are not in Wait()'s `out`.
    std::optional<std::string> NextLine();

    /// Sends it `signal`; false when it has been waited for already or never started.
    bool Signal(int signal);

    /// Waits for it to end and returns what it wrote (but the lines NextLine returned) and its
    /// status. Output that a child of its own writes after it ended is not waited for.
    ProgramRun Wait();

    /// The processor time (user and system) it used, once Wait() has returned.
    std::chrono::microseconds CpuTime() const { return cpuTime_; }
    /// Its largest resident set in KiB, once Wait() has returned.
    long PeakKb() const { return peakKb_; }

  private:
    /// Reads what the program has written; `block`: waits until something comes or it ends.
    /// False when nothing came.
    bool Read(bool block);
    /// Reads on; false once there is nothing more to wait for.
    bool ReadOn();
    /// Whether a bound stopped it.
    bool Stopped() const { return run_.timedOut || run_.overflowed; }
    /// Kills it, and the processes it started where it has a process group of its own.
    void Kill();
    void CloseAll();

    RunLimits limits_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    std::size_t received_ = 0;            // bytes of output and errors read
    pid_t pid_ = -1;                      // -1 once waited for, or never started
    int pidFd_ = -1;                      // readable once the program has ended
    std::array<int, 2> readFds_{-1, -1};  // its output and its errors
    std::array<std::string, 2> texts_;
    bool ended_ = false;
    ProgramRun run_;
    std::chrono::microseconds cpuTime_{0};
    long peakKb_ = 0;
};

/// Runs `argv` (argv[0] looked up on PATH) with no input and waits for it, within `limits`.
ProgramRun RunProgram(std::span<const std::string> argv, const RunLimits& limits = {});

/// Whether this process runs as the superuser.
bool IsSuperuser();

}  // namespace quernet
