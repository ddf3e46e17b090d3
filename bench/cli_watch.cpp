// cli_watch: what `quernet-cli watch` costs while nothing changes, run inside a simulated LAN
// (tools/netlab/netlab) whose unitsim answers for N units: its CPU time over a stretch of
// seconds as CPU seconds per hour, beside the plain alternative measured in the same LAN and
// run: a new `quernet-cli find --json --wait 2` after each other for as long, as a script would
// poll.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "BenchCommandLine.h"
#include "ExitCodes.h"
#include "NetnsGuard.h"
#include "RunProgram.h"

namespace {

constexpr const char* ABOUT =
    "Runs QUERNET_CLI watch --json for S seconds inside a simulated LAN of N units, then\n"
    "QUERNET_CLI find --json --wait 2 after each other for as long, and prints the CPU seconds\n"
    "of each per hour. Exit 1 unless watch told N units appearing and ended with 0.";

using Clock = std::chrono::steady_clock;

struct Cost {
    double cpuSeconds = 0;
    double wallSeconds = 0;
    long lines = 0;
    int runs = 0;
    int exit = 0;

    double PerHour() const { return wallSeconds > 0 ? cpuSeconds / wallSeconds * 3600 : 0; }
};

double SecondsOf(std::chrono::microseconds time) {
    return std::chrono::duration<double>(time).count();
}

/// watch for `seconds`, then SIGTERM; its lines read as they come.
Cost Watch(const std::string& cli, int seconds) {
    quernet::RunningProgram watch(std::vector<std::string>{cli, "watch", "--json"});
    const Clock::time_point start = Clock::now();
    std::thread stop([&watch, seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        watch.Signal(SIGTERM);
    });
    Cost cost;
    while (watch.NextLine()) {
        ++cost.lines;
    }
    stop.join();
    const quernet::ProgramRun run = watch.Wait();
    cost.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    cost.cpuSeconds = SecondsOf(watch.CpuTime());
    cost.runs = 1;
    cost.exit = run.status;
    return cost;
}

/// One find after another for `seconds`.
Cost Finds(const std::string& cli, int seconds) {
    Cost cost;
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(seconds)) {
        quernet::RunningProgram find(
            std::vector<std::string>{cli, "find", "--json", "--wait", "2"});
        const quernet::ProgramRun run = find.Wait();
        cost.cpuSeconds += SecondsOf(find.CpuTime());
        cost.exit = cost.exit != 0 ? cost.exit : run.status;
        ++cost.runs;
    }
    cost.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    return cost;
}

int Run(int argc, char** argv) {
    CLI::App app{ABOUT, "cli_watch"};
    long units = 0;
    long seconds = 60;
    std::string cli;
    app.add_option("--units", units, "Units the simulated LAN holds")
        ->required()
        ->check(CLI::PositiveNumber);
    app.add_option("--seconds", seconds, "How long each is measured")
        ->capture_default_str()
        ->check(CLI::Range(1L, 86400L));
    app.add_option("QUERNET_CLI", cli, "The program, after --")->required();
    if (const auto status = quernet::bench::ParseCommandLine(app, argc, argv)) {
        return *status;
    }
    if (!quernet::InPrivateNetworkNamespace()) {
        std::cerr << quernet::NetnsRefusal("cli_watch");
        return quernet::EXIT_NO_NAMESPACE;
    }
    const Cost watch = Watch(cli, static_cast<int>(seconds));
    const Cost finds = Finds(cli, static_cast<int>(seconds));
    std::printf("units=%ld seconds=%ld\n", units, seconds);
    std::printf(
        "watch (a run every 2 s):         cpu_s=%.2f wall_s=%.1f cpu_s_per_hour=%.0f "
        "lines=%ld exit=%d\n",
        watch.cpuSeconds, watch.wallSeconds, watch.PerHour(), watch.lines, watch.exit);
    std::printf(
        "find --wait 2 one after another: cpu_s=%.2f wall_s=%.1f cpu_s_per_hour=%.0f "
        "runs=%d exit=%d\n",
        finds.cpuSeconds, finds.wallSeconds, finds.PerHour(), finds.runs, finds.exit);
    // The summary is the last line; every unit appeared once before it.
    return watch.exit == 0 && watch.lines == units + 1 ? 0 : quernet::EXIT_FAILED;
}

}  // namespace

int main(int argc, char** argv) {
    return quernet::bench::Guarded("cli_watch", [&] { return Run(argc, argv); });
}
