// startup: what the program's start-up costs beside an empty Qt dialog of the same size, each in
// a process of its own on the offscreen platform that ends as soon as its window is shown. Pairs
// of the two run in turn, so a busy machine slows both alike; the figures are ratios of median
// CPU times: up to the shown window, and of the whole process.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "ExitCodes.h"
#include "FakeSockets.h"
#include "OffscreenDialog.h"

extern char** environ;

namespace {

using quernet::bench::Clock;
using quernet::bench::Median;

constexpr int PAIRS = 10;
const char* const PROGRAM_FLAG = "--program";
const char* const EMPTY_FLAG = "--empty";

/// What one start-up cost: CPU up to the shown window and of the whole process, and wall time from
/// spawn to shown window.
struct StartupFigures {
    double shownCpuMs = 0;
    double cpuMs = 0;
    double wallMs = 0;
    int width = 0;
    int height = 0;
};

double ProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

/// Prints when the window was shown, the CPU time so far and the window's size.
void ReportShown(const QWidget& window) {
    std::printf("%lld %f %d %d\n", static_cast<long long>(Clock::now().time_since_epoch().count()),
                ProcessCpuMs(), window.width(), window.height());
    std::fflush(stdout);
}

int RunProgram(int argc, char** argv) {
    quernet::bench::OffscreenDialog window(argc, argv);
    quernet::FakeSockets noNetwork;
    if (!window.Show(noNetwork)) {
        return quernet::EXIT_FAILED;
    }
    ReportShown(*window.Dialog().GetSafeHwnd());
    return 0;
}

int RunEmptyDialog(int argc, char** argv, int width, int height) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setFixedSize(width, height);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) {
        return quernet::EXIT_FAILED;
    }
    ReportShown(dialog);
    return 0;
}

double CpuMs(const rusage& usage) {
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

/// Runs this program again with `args`, its output read through a pipe.
bool RunChild(const std::vector<std::string>& args, StartupFigures& figures) {
    int out[2];
    if (pipe(out) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const Clock::time_point spawned = Clock::now();
    const int spawnError =
        posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    if (spawnError != 0) {
        return false;
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return false;
    }
    long long shownNs = 0;
    if (std::sscanf(text.c_str(), "%lld %lf %d %d", &shownNs, &figures.shownCpuMs, &figures.width,
                    &figures.height) != 4) {
        return false;
    }
    figures.cpuMs = CpuMs(usage);
    figures.wallMs = std::chrono::duration<double, std::milli>(
                         Clock::time_point(Clock::duration(shownNs)) - spawned)
                         .count();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == PROGRAM_FLAG) {
        return RunProgram(argc, argv);
    }
    if (argc == 4 && std::string(argv[1]) == EMPTY_FLAG) {
        return RunEmptyDialog(argc, argv, std::atoi(argv[2]), std::atoi(argv[3]));
    }
    const std::string self = argv[0];
    StartupFigures program;
    if (!RunChild({self, PROGRAM_FLAG}, program)) {
        std::fprintf(stderr, "startup: the main window did not open\n");
        return quernet::EXIT_FAILED;
    }
    const std::vector<std::string> emptyArgs = {self, EMPTY_FLAG, std::to_string(program.width),
                                                std::to_string(program.height)};
    std::vector<double> programShownCpu;
    std::vector<double> emptyShownCpu;
    std::vector<double> programCpu;
    std::vector<double> emptyCpu;
    std::vector<double> programWall;
    std::vector<double> emptyWall;
    for (int pair = 0; pair < PAIRS; ++pair) {
        // In turn, the empty dialog first every other time.
        for (const bool runProgram : {pair % 2 == 0, pair % 2 != 0}) {
            StartupFigures figures;
            if (!RunChild(runProgram ? std::vector<std::string>{self, PROGRAM_FLAG} : emptyArgs,
                          figures)) {
                std::fprintf(stderr, "startup: a window did not open\n");
                return quernet::EXIT_FAILED;
            }
            (runProgram ? programShownCpu : emptyShownCpu).push_back(figures.shownCpuMs);
            (runProgram ? programCpu : emptyCpu).push_back(figures.cpuMs);
            (runProgram ? programWall : emptyWall).push_back(figures.wallMs);
        }
    }
    std::printf(
        "start-up of the shown window (offscreen, %dx%d), median of %d processes each:\n"
        "                   CPU to shown   CPU of process   spawn to shown\n"
        "  empty Qt dialog  %9.1f ms   %11.1f ms   %11.1f ms\n"
        "  main window      %9.1f ms   %11.1f ms   %11.1f ms\n"
        "  ratio            %12.2f   %14.2f   %14.2f\n",
        program.width, program.height, PAIRS, Median(emptyShownCpu), Median(emptyCpu),
        Median(emptyWall), Median(programShownCpu), Median(programCpu), Median(programWall),
        Median(programShownCpu) / Median(emptyShownCpu), Median(programCpu) / Median(emptyCpu),
        Median(programWall) / Median(emptyWall));
    return 0;
}
