#include "RunProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <vector>

extern char** environ;

namespace quernet {
namespace {

void CloseFd(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

std::chrono::microseconds Duration(const timeval& time) {
    return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
}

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

bool Passed(const Deadline& deadline) {
    return deadline && std::chrono::steady_clock::now() >= *deadline;
}

}  // namespace

RunningProgram::RunningProgram(std::span<const std::string> argv, const RunLimits& limits)
    : limits_(limits) {
    // Pipes whose ends close on exec; the program gets the write ends by dup2 only.
    std::array<std::array<int, 2>, 2> pipes{};
    bool piped = true;
    for (std::array<int, 2>& ends : pipes) {
        if (pipe2(ends.data(), O_CLOEXEC) != 0) {
            ends = {-1, -1};
            piped = false;
        }
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    int spawned = -1;
    if (piped && !argv.empty()) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipes[0][1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pipes[1][1], STDERR_FILENO);
        // A bounded program gets a process group of its own, so that what it started dies with it.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (limits_.time || limits_.output) {
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
            posix_spawnattr_setpgroup(&attributes, 0);
        }
        spawned = posix_spawnp(&pid_, args.front(), &actions, &attributes, args.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        CloseFd(pipes.at(i)[1]);
        readFds_.at(i) = pipes.at(i)[0];
    }
    if (spawned != 0) {
        pid_ = -1;
        CloseAll();
        return;
    }
    // A child of the program that keeps its pipes open must not keep Wait() waiting once the
    // program itself has ended: the process descriptor says when it has. Where there is none, the
    // ends of the pipes say it.
    pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (limits_.time) {
        deadline_ = std::chrono::steady_clock::now() + *limits_.time;
    }
}

RunningProgram::~RunningProgram() {
    if (pid_ > 0) {
        Kill();
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    CloseAll();
}

bool RunningProgram::Read(bool block) {
    std::array<pollfd, 3> fds{pollfd{readFds_[0], POLLIN, 0}, pollfd{readFds_[1], POLLIN, 0},
                              pollfd{ended_ ? -1 : pidFd_, POLLIN, 0}};
    const int ready = poll(fds.data(), fds.size(), block ? PollTimeout(deadline_) : 0);
    if (ready == 0 && block && Passed(deadline_)) {
        run_.timedOut = true;
    }
    if (ready <= 0) {
        return false;  // nothing yet, or a signal came: the caller asks again
    }
    std::array<char, 4096> buffer{};
    for (std::size_t i = 0; i < readFds_.size(); ++i) {
        if (fds.at(i).revents == 0) {
            continue;
        }
        const ssize_t got = read(readFds_.at(i), buffer.data(), buffer.size());
        if (got > 0) {
            texts_.at(i).append(buffer.data(), static_cast<std::size_t>(got));
            received_ += static_cast<std::size_t>(got);
        } else if (got == 0 || errno != EINTR) {
            CloseFd(readFds_.at(i));
        }
    }
    ended_ = ended_ || fds[2].revents != 0;
    run_.overflowed = limits_.output && received_ > *limits_.output;
    return true;
}

bool RunningProgram::ReadOn() {
    if (Stopped() || (readFds_[0] < 0 && readFds_[1] < 0)) {
        return false;
    }
    // Once the program has ended, only what its pipes already hold is read.
    return Read(!ended_) || (!ended_ && !Stopped());
}

std::optional<std::string> RunningProgram::NextLine() {
    std::string& out = texts_[0];
    while (out.find('\n') == std::string::npos && readFds_[0] >= 0 && ReadOn()) {
    }
    const std::size_t end = out.find('\n');
    if (end == std::string::npos && out.empty()) {
        return std::nullopt;
    }
    std::string line = out.substr(0, end);
    out.erase(0, end == std::string::npos ? end : end + 1);
    return line;
}

bool RunningProgram::Signal(int signal) {
    return pid_ > 0 && kill(pid_, signal) == 0;
}

void RunningProgram::Kill() {
    kill(limits_.time || limits_.output ? -pid_ : pid_, SIGKILL);
}

ProgramRun RunningProgram::Wait() {
    if (pid_ <= 0) {
        return run_;
    }
    while (ReadOn()) {
    }
    if (!Stopped() && !ended_ && deadline_ && pidFd_ >= 0) {
        // A program may close its output and go on running: the time limit holds until it ends.
        // (Without a process descriptor, a kernel before 5.3, this wait is not bounded.)
        pollfd process{pidFd_, POLLIN, 0};
        int ready = 0;
        while ((ready = poll(&process, 1, PollTimeout(deadline_))) < 0 && errno == EINTR) {
        }
        run_.timedOut = ready == 0;
    }
    if (Stopped()) {
        Kill();
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    CloseAll();
    // posix_spawnp may report a program that was not found only through the child's exit, 127.
    run_.started = !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
    run_.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run_.out = std::move(texts_[0]);
    run_.err = std::move(texts_[1]);
    if (run_.overflowed) {
        run_.out.resize(std::min(run_.out.size(), *limits_.output));
        run_.err.resize(std::min(run_.err.size(), *limits_.output - run_.out.size()));
    }
    cpuTime_ = Duration(usage.ru_utime) + Duration(usage.ru_stime);
    peakKb_ = usage.ru_maxrss;
    return run_;
}

void RunningProgram::CloseAll() {
    CloseFd(readFds_[0]);
    CloseFd(readFds_[1]);
    CloseFd(pidFd_);
}

ProgramRun RunProgram(std::span<const std::string> argv, const RunLimits& limits) {
    return RunningProgram(argv, limits).Wait();
}

bool IsSuperuser() {
    return geteuid() == 0;
}

}  // namespace quernet
