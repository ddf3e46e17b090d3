// startup: what the program's start-up costs beside an empty Qt dialog of the same size, each in
// a process of its own on the offscreen platform that ends as soon as its window is shown. The two
// run in turn, so a busy machine slows both alike; the figures are ratios of median CPU times: up
// to the shown window, and of the whole process. A third window, the empty dialog with one line of
// text, shows what any window that draws text pays beyond the empty one: Qt loads the font
// database in every process (the empty dialog at its exit), but only a window with text matches
// and opens a font and draws glyphs.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "ExitCodes.h"
#include "FakeSockets.h"
#include "OffscreenDialog.h"
#include "RunProgram.h"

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

/// Runs this program again with `args` (`args[0]` is its path).
bool RunChild(const std::vector<std::string>& args, StartupFigures& figures) {
    const Clock::time_point spawned = Clock::now();
    quernet::RunningProgram child(args);
    const quernet::ProgramRun run = child.Wait();
    if (run.status != 0) {
        return false;
    }
    long long shownNs = 0;
    if (std::sscanf(run.out.c_str(), "%lld %lf %d %d", &shownNs, &figures.shownCpuMs,
                    &figures.width, &figures.height) != 4) {
        return false;
    }
    figures.cpuMs = std::chrono::duration<double, std::milli>(child.CpuTime()).count();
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
