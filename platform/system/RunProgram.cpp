#include "RunProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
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

/// Reads both pipes to their ends, together, so that neither fills up and stops the child.
void ReadBoth(Pipe& out, Pipe& err, ProgramRun& run) {
    std::array<pollfd, 2> fds{pollfd{out.fds[0], POLLIN, 0}, pollfd{err.fds[0], POLLIN, 0}};
    std::array<std::string*, 2> texts{&run.out, &run.err};
    std::array<char, 4096> buffer{};
    for (int open = 2; open > 0;) {
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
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
    }
}

}  // namespace

ProgramRun RunProgram(std::span<const std::string> argv) {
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
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args.front(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    out.CloseWrite();
    err.CloseWrite();
    if (spawned != 0) {
        return run;
    }
    ReadBoth(out, err, run);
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
