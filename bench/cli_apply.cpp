// cli_apply: how long `quernet-cli apply` takes to bring N simulated units to a plan in which
// every address changes, what it sends and what it costs, and the same plan applied again;
// beside it the burst-once apply it replaced (apply_reference), measured in the same run. Runs
// inside a simulated LAN (tools/netlab/netlab) whose unitsim stands for N units (--count N), and
// counts the commands they heard in its log ($NETLAB_LOG).

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BenchCommandLine.h"
#include "ExitCodes.h"
#include "MeasuredRun.h"
#include "NetnsGuard.h"

namespace {

namespace fs = std::filesystem;
using quernet::bench::Measured;

constexpr const char* ABOUT =
    "Inside a simulated LAN whose unitsim answers for N units (--count N, addresses\n"
    "10.200.x.y/16), runs QUERNET_CLI apply --json with a plan that moves every unit to\n"
    "10.201.x.y, then again; then APPLY_REFERENCE (the burst-once apply) with the plan back to\n"
    "10.200.x.y, then again. Prints for each run: exit status, results, commands the units heard\n"
    "(from $NETLAB_LOG), rounds, seconds to the last result, CPU seconds and peak memory. Exit 1\n"
    "unless quernet-cli verified every line and the second run sent nothing.";

/// A plan of N units of unitsim --count: unit i at 10.`net`.x.y/16, each address its own.
std::string Plan(int units, int net) {
    std::string plan = "id,dhcp,ip,netmask,gateway\n";
    for (int i = 0; i < units; ++i) {
        const int host = i + 1;
        char line[96];
        std::snprintf(line, sizeof line, "%06X,0,10.%d.%d.%d,255.255.0.0,10.%d.255.254\n",
                      0x100000 + i, net, host >> 8, host & 0xFF, net);
        plan += line;
    }
    return plan;
}

/// The configuration commands the units heard since the log was `offset` bytes long; moves
/// `offset` to its end.
long CommandsHeard(const std::string& log, std::size_t& offset) {
    std::ifstream file(log, std::ios::binary);
    file.seekg(static_cast<std::streamoff>(offset));
    long commands = 0;
    for (std::string line; std::getline(file, line);) {
        offset += line.size() + 1;
        commands += line.find(R"("event":"command")") != std::string::npos ? 1 : 0;
    }
    return commands;
}

struct Tally {
    long verified = 0;
    long unchanged = 0;
    long other = 0;  // any other result
    int rounds = 0;  // the most attempts of a line
};

struct Figures {
    Measured run;
    Tally tally;
    long commands = 0;
};

Figures Measure(const std::vector<std::string>& argv, const std::string& log, std::size_t& offset) {
    Figures figures;
    figures.run = quernet::bench::MeasuredRun(argv, [&](const std::string& line) {
        const auto object = nlohmann::json::parse(line, nullptr, false);
        if (!object.is_object() || !object.contains("result")) {
            return;
        }
        const std::string result = object["result"];
        (result == "verified"    ? figures.tally.verified
         : result == "unchanged" ? figures.tally.unchanged
                                 : figures.tally.other)++;
        if (object.contains("attempts")) {
            figures.tally.rounds = std::max(figures.tally.rounds, object["attempts"].get<int>());
        }
    });
    figures.commands = CommandsHeard(log, offset);
    return figures;
}

void Print(int units, const char* what, const Figures& f) {
    std::printf(
        "[%d units] %-34s exit=%d verified=%ld unchanged=%ld other=%ld commands=%ld rounds=%d "
        "last_result_s=%.1f cpu_s=%.2f peak_mb=%.0f\n",
        units, what, f.run.exit, f.tally.verified, f.tally.unchanged, f.tally.other, f.commands,
        f.tally.rounds, f.run.lastLine.count(), f.run.cpu.count(),
        static_cast<double>(f.run.peakKb) / 1024);
    std::fflush(stdout);
}

int Run(int argc, char** argv) {
    CLI::App app{ABOUT, "cli_apply"};
    long units = 0;
    std::vector<std::string> programs;
    app.add_option("--units", units, "Units the simulated LAN holds")
        ->required()
        ->check(CLI::Range(1L, 0xFFFFL));
    app.add_option("QUERNET_CLI APPLY_REFERENCE", programs, "The two programs, after --")
        ->required()
        ->expected(2);
    if (const auto status = quernet::bench::ParseCommandLine(app, argc, argv)) {
        return *status;
    }
    const char* log = std::getenv("NETLAB_LOG");
    if (log == nullptr) {
        std::cerr << "cli_apply: runs inside tools/netlab/netlab, which sets NETLAB_LOG\n";
        return quernet::EXIT_USAGE;
    }
    if (!quernet::InPrivateNetworkNamespace()) {
        std::cerr << quernet::NetnsRefusal("cli_apply");
        return quernet::EXIT_NO_NAMESPACE;
    }
    const fs::path dir = fs::temp_directory_path() / ("cli_apply." + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string moved = (dir / "moved.csv").string();
    const std::string back = (dir / "back.csv").string();
    std::ofstream(moved) << Plan(static_cast<int>(units), 201);
    std::ofstream(back) << Plan(static_cast<int>(units), 200);

    const int n = static_cast<int>(units);
    std::size_t offset = 0;
    CommandsHeard(log, offset);
    const std::vector<std::string> apply{programs[0], "apply", "--json", moved};
    const std::vector<std::string> reference{programs[1], back};
    const Figures first = Measure(apply, log, offset);
    Print(n, "quernet-cli apply", first);
    const Figures again = Measure(apply, log, offset);
    Print(n, "quernet-cli apply again", again);
    Print(n, "burst-once apply (reference)", Measure(reference, log, offset));
    Print(n, "burst-once apply again (reference)", Measure(reference, log, offset));
    fs::remove_all(dir);
    const bool converged =
        first.run.exit == 0 && first.tally.verified == units && again.commands == 0;
    return converged ? 0 : quernet::EXIT_FAILED;
}

}  // namespace

int main(int argc, char** argv) {
    return quernet::bench::Guarded("cli_apply", [&] { return Run(argc, argv); });
}
