// cli_find: how long `quernet-cli find --json` takes to print every unit, run inside a simulated
// LAN (tools/netlab/netlab) whose unitsim answers for N units. Prints the lines, the distinct
// units among them, the time to the first and to the last line, and the listening window
// beside them: what the program adds to the window is the difference.

#include <chrono>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BenchCommandLine.h"
#include "ExitCodes.h"
#include "MeasuredRun.h"
#include "NetnsGuard.h"

namespace {

constexpr const char* ABOUT =
    "Runs QUERNET_CLI ARG... (a find with --json) inside a simulated LAN, reads its output as it\n"
    "comes and prints: lines, distinct units, ms to the first line, ms to the last line, and the\n"
    "listening window. Exit 1 unless it printed N distinct valid units.";

/// "ID IDX" of one line of output, or nothing when the line is not a unit's JSON object.
std::optional<std::string> UnitKey(const std::string& line) {
    try {
        const auto unit = nlohmann::json::parse(line);
        return unit.at("id").get<std::string>() + ' ' + unit.at("idx").get<std::string>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

double Ms(quernet::bench::Measured::Seconds time) {
    return std::chrono::duration<double, std::milli>(time).count();
}

int Run(int argc, char** argv) {
    CLI::App app{ABOUT, "cli_find"};
    long expect = 0;
    long windowMs = 3000;
    std::vector<std::string> command;
    app.add_option("--expect", expect, "Units the find must print")
        ->required()
        ->check(CLI::PositiveNumber);
    app.add_option("--window-ms", windowMs, "The find's listening window")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    app.add_option("QUERNET_CLI ARG...", command, "The find to run, after --")->required();
    if (const auto status = quernet::bench::ParseCommandLine(app, argc, argv)) {
        return *status;
    }
    if (!quernet::InPrivateNetworkNamespace()) {
        std::cerr << quernet::NetnsRefusal("cli_find");
        return quernet::EXIT_NO_NAMESPACE;
    }

    long lines = 0;
    long invalid = 0;
    std::set<std::string> units;
    const quernet::bench::Measured run =
        quernet::bench::MeasuredRun(command, [&](const std::string& line) {
            ++lines;
            const auto key = UnitKey(line);
            if (!key) {
                ++invalid;
                return;
            }
            units.insert(*key);
        });
    const int exit = run.exit;

    std::string shown;
    for (std::size_t i = 1; i < command.size(); ++i) {
        shown += (i > 1 ? " " : "") + command[i];
    }
    std::printf(
        "[%s] units=%ld lines=%ld distinct=%zu invalid=%ld exit=%d first_line_ms=%.0f "
        "last_line_ms=%.0f window_ms=%ld after_window_ms=%.0f\n",
        shown.c_str(), expect, lines, units.size(), invalid, exit,
        run.firstLine ? Ms(*run.firstLine) : -1.0, Ms(run.lastLine), windowMs,
        Ms(run.lastLine) - static_cast<double>(windowMs));
    const bool complete = exit == 0 && invalid == 0 && static_cast<long>(units.size()) == expect;
    return complete ? 0 : quernet::EXIT_FAILED;
}

}  // namespace

int main(int argc, char** argv) {
    return quernet::bench::Guarded("cli_find", [&] { return Run(argc, argv); });
}
