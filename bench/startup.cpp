// startup: time to the shown main window on the offscreen platform, from a new process (what a
// user waits for) and split into the steps of the start-up inside one.

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "ExitCodes.h"
#include "OffscreenDialog.h"

namespace {

using quernet::bench::Clock;
using quernet::bench::Median;
using quernet::bench::MillisecondsSince;

constexpr int RUNS = 7;
const char* const CHILD_FLAG = "--child";

/// Starts the window once, prints the steady clock when it is shown (ns) and the steps (ms).
int RunChild(int argc, char** argv) {
    const Clock::time_point start = Clock::now();
    quernet::bench::OffscreenDialog window(argc, argv);
    const double appMs = MillisecondsSince(start);
    const Clock::time_point dialogStart = Clock::now();
    if (!window.Show()) {
        return quernet::EXIT_FAILED;
    }
    const double dialogMs = MillisecondsSince(dialogStart);
    std::printf("%lld %.2f %.2f\n", static_cast<long long>(Clock::now().time_since_epoch().count()),
                appMs, dialogMs);
    return 0;
}

struct ChildFigures {
    double spawnToShownMs = 0;
    double appMs = 0;
    double dialogMs = 0;
};

bool RunOnce(const QString& program, ChildFigures& figures) {
    QProcess child;
    const Clock::time_point spawned = Clock::now();
    child.start(program, {CHILD_FLAG});
    if (!child.waitForFinished(30000) || child.exitCode() != 0) {
        return false;
    }
    long long shownNs = 0;
    const std::string out = child.readAllStandardOutput().toStdString();
    if (std::sscanf(out.c_str(), "%lld %lf %lf", &shownNs, &figures.appMs, &figures.dialogMs) !=
        3) {
        return false;
    }
    const Clock::time_point shown{Clock::duration(shownNs)};
    figures.spawnToShownMs = std::chrono::duration<double, std::milli>(shown - spawned).count();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == CHILD_FLAG) {
        return RunChild(argc, argv);
    }
    QCoreApplication app(argc, argv);
    std::vector<double> total;
    std::vector<double> application;
    std::vector<double> dialog;
    for (int run = 0; run < RUNS; ++run) {
        ChildFigures figures;
        if (!RunOnce(QCoreApplication::applicationFilePath(), figures)) {
            std::fprintf(stderr, "startup: the window did not open\n");
            return quernet::EXIT_FAILED;
        }
        total.push_back(figures.spawnToShownMs);
        application.push_back(figures.appMs);
        dialog.push_back(figures.dialogMs);
    }
    std::printf(
        "start-up to the shown main window (offscreen), median of %d processes:\n"
        "  new process to shown window: %7.1f ms\n"
        "    application object, look and resources: %7.1f ms\n"
        "    main window made, initialised and shown: %7.1f ms\n",
        RUNS, Median(total), Median(application), Median(dialog));
    return 0;
}
