// startup: what the program's start-up costs beside an empty Qt dialog of the same size, each in
// a process of its own on the offscreen platform that ends as soon as its window is shown. The two
// run in turn, so a busy machine slows both alike; the figures are ratios of median CPU times: up
// to the shown window, and of the whole process. A third window, the empty dialog with one line of
// text, shows what any window that draws text pays beyond the empty one: Qt loads the font
// database in every process (the empty dialog at its exit), but only a window with text matches
// and opens a font and draws glyphs.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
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
const char* const TEXT_FLAG = "--text";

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

int RunEmptyDialog(int argc, char** argv, int width, int height, bool withText) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setFixedSize(width, height);
    QLabel line("Searching for units...", &dialog);
    line.setVisible(withText);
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
    if (argc == 4 && (std::string(argv[1]) == EMPTY_FLAG || std::string(argv[1]) == TEXT_FLAG)) {
        return RunEmptyDialog(argc, argv, std::atoi(argv[2]), std::atoi(argv[3]),
                              std::string(argv[1]) == TEXT_FLAG);
    }
    const std::string self = argv[0];
    StartupFigures program;
    if (!RunChild({self, PROGRAM_FLAG}, program)) {
        std::fprintf(stderr, "startup: the main window did not open\n");
        return quernet::EXIT_FAILED;
    }
    const std::string width = std::to_string(program.width);
    const std::string height = std::to_string(program.height);
    struct Series {
        const char* name;
        std::vector<std::string> args;
        std::vector<double> shownCpu, cpu, wall;
    };
    Series series[] = {{"empty Qt dialog", {self, EMPTY_FLAG, width, height}, {}, {}, {}},
                       {"with one text", {self, TEXT_FLAG, width, height}, {}, {}, {}},
                       {"main window", {self, PROGRAM_FLAG}, {}, {}, {}}};
    constexpr std::size_t KINDS = std::size(series);
    for (int round = 0; round < PAIRS; ++round) {
        // In turn, each kind first in its own rounds.
        for (std::size_t k = 0; k < KINDS; ++k) {
            Series& one = series[(static_cast<std::size_t>(round) + k) % KINDS];
            StartupFigures figures;
            if (!RunChild(one.args, figures)) {
                std::fprintf(stderr, "startup: a window did not open\n");
                return quernet::EXIT_FAILED;
            }
            one.shownCpu.push_back(figures.shownCpuMs);
            one.cpu.push_back(figures.cpuMs);
            one.wall.push_back(figures.wallMs);
        }
    }
    const Series& empty = series[0];
    std::printf(
        "start-up of the shown window (offscreen, %dx%d), median of %d processes each:\n"
        "                   CPU to shown   CPU of process   spawn to shown   ratios to the empty "
        "one\n",
        program.width, program.height, PAIRS);
    for (const Series& one : series) {
        std::printf("  %-15s  %9.1f ms   %11.1f ms   %11.1f ms   %6.2f %6.2f %6.2f\n", one.name,
                    Median(one.shownCpu), Median(one.cpu), Median(one.wall),
                    Median(one.shownCpu) / Median(empty.shownCpu),
                    Median(one.cpu) / Median(empty.cpu), Median(one.wall) / Median(empty.wall));
    }
    return 0;
}
