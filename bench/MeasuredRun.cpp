#include "MeasuredRun.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "BenchClock.h"

namespace quernet::bench {

Measured MeasuredRun(const std::vector<std::string>& argv,
                     const std::function<void(const std::string& line)>& line) {
    Measured measured;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        std::perror("pipe");
        return measured;
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execv(args.front(), args.data());
        _exit(127);
    }
    close(pipeFds[1]);
    FILE* output = fdopen(pipeFds[0], "r");
    char* text = nullptr;
    std::size_t capacity = 0;
    for (ssize_t length; (length = getline(&text, &capacity, output)) > 0;) {
        measured.lastLine = Clock::now() - start;
        measured.firstLine = measured.firstLine.value_or(measured.lastLine);
        line(std::string(text, static_cast<std::size_t>(length) - (text[length - 1] == '\n')));
    }
    free(text);
    fclose(output);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    measured.took = Clock::now() - start;
    measured.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const auto seconds = [](const timeval& t) {
        return Measured::Seconds(static_cast<double>(t.tv_sec) +
                                 static_cast<double>(t.tv_usec) / 1e6);
    };
    measured.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    measured.peakKb = usage.ru_maxrss;
    return measured;
}

}  // namespace quernet::bench
