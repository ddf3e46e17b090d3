#include "RunProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <vector>

extern char** environ;

namespace quernet {
namespace {

/// A pipe whose ends close on exec; the child gets its write end by dup2 only.
struct Pipe {
    std::array<int, 2> fds{-1, -1};

    Pipe() {
        if (pipe2(fds.data(), O_CLOEXEC) != 0) {
            fds = {-1, -1};
        }
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool Ok() const { return fds[0] >= 0; }
    void CloseRead() { CloseEnd(0); }
    void CloseWrite() { CloseEnd(1); }

  private:
    void CloseEnd(std::size_t end) {
        if (fds.at(end) >= 0) {
            close(fds.at(end));
            fds.at(end) = -1;
        }
    }
};

enum class Reading { Ended, TimedOut, Overflowed };

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

/// Milliseconds left until `deadline` for poll: -1 for none, 0 once it has passed.
int PollTimeout(const Deadline& deadline) {
    if (!deadline) {
        return -1;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60'000));
}

/// Reads both pipes to their ends, together, so that neither fills up and stops the child; or
/// until a limit is reached.
Reading ReadBoth(Pipe& out, Pipe& err, const RunLimits& limits, const Deadline& deadline,
                 ProgramRun& run) {
    std::array<pollfd, 2> fds{pollfd{out.fds[0], POLLIN, 0}, pollfd{err.fds[0], POLLIN, 0}};
    std::array<std::string*, 2> texts{&run.out, &run.err};
    std::array<char, 4096> buffer{};
    for (int open = 2; open > 0;) {
        const int ready = poll(fds.data(), fds.size(), PollTimeout(deadline));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Reading::Ended;
        }
        if (ready == 0 && deadline && std::chrono::steady_clock::now() >= *deadline) {
            return Reading::TimedOut;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds.at(i).fd < 0 || fds.at(i).revents == 0) {
                continue;
            }
            const ssize_t got = read(fds.at(i).fd, buffer.data(), buffer.size());
            if (got > 0) {
                texts.at(i)->append(buffer.data(), static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                fds.at(i).fd = -1;
                --open;
            }
        }
        if (limits.output && run.out.size() + run.err.size() > *limits.output) {
            return Reading::Overflowed;
        }
    }
    return Reading::Ended;
}

/// Whether the child ends by `deadline`. A program may close its output and go on running, so
/// the end of its output is not its end. Without a process descriptor (a kernel before 5.3) the
/// wait that follows is not bounded.
bool EndsBy(pid_t pid, const Deadline& deadline) {
    if (!deadline) {
        return true;
    }
    // Through syscall: glibc 2.36 declares pidfd_open without C linkage for C++.
    const auto process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));  // close-on-exec
    if (process < 0) {
        return true;
    }
    pollfd ended{process, POLLIN, 0};
    int ready = 0;
    while ((ready = poll(&ended, 1, PollTimeout(deadline))) < 0 && errno == EINTR) {
    }
    close(process);
    return ready != 0;
}

}  // namespace

ProgramRun RunProgram(std::span<const std::string> argv, const RunLimits& limits) {
    ProgramRun run;
    Pipe out;
    Pipe err;
    if (argv.empty() || !out.Ok() || !err.Ok()) {
        return run;
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.fds[1], STDERR_FILENO);
    // A bounded program gets a process group of its own, so that what it started dies with it.
    const bool bounded = limits.time || limits.output;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (bounded) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, args.front(), &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    out.CloseWrite();
    err.CloseWrite();
    if (spawned != 0) {
        return run;
    }
    Deadline deadline;
    if (limits.time) {
        deadline = std::chrono::steady_clock::now() + *limits.time;
    }
    Reading reading = ReadBoth(out, err, limits, deadline, run);
    if (reading == Reading::Ended && !EndsBy(pid, deadline)) {
        reading = Reading::TimedOut;
    }
    if (reading != Reading::Ended) {
        kill(-pid, SIGKILL);
        run.timedOut = reading == Reading::TimedOut;
        run.overflowed = reading == Reading::Overflowed;
        if (run.overflowed) {
            run.out.resize(std::min(run.out.size(), *limits.output));
            run.err.resize(std::min(run.err.size(), *limits.output - run.out.size()));
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // posix_spawnp may report a program that was not found only through the child's exit, 127.
    run.started = !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

bool IsSuperuser() {
    return geteuid() == 0;
}

}  // namespace quernet
