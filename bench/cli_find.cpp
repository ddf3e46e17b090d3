// cli_find: how long `quernet-cli find --json` takes to print every unit, run inside a simulated
// LAN (tools/netlab/netlab) whose unitsim answers for N units. Prints the lines, the distinct
// units among them, the time to the first and to the last line, and the listening window
// beside them: what the program adds to the window is the difference.

#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ExitCodes.h"
#include "MeasuredRun.h"
#include "NetnsGuard.h"

namespace {

constexpr const char* USAGE =
    "Usage: cli_find --expect N [--window-ms MS] -- QUERNET_CLI ARG...\n"
    "Runs QUERNET_CLI ARG... (a find with --json) inside a simulated LAN, reads its output as it\n"
    "comes and prints: lines, distinct units, ms to the first line, ms to the last line, and the\n"
    "listening window (default 3000 ms). Exit 1 unless it printed N distinct valid units.\n";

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

}  // namespace

int main(int argc, char** argv) {
    long expect = 0;
    long windowMs = 3000;
    int first = argc;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--") {
            first = i + 1;
            break;
        }
        if (i + 1 >= argc) {
            break;
        }
        const std::string_view value = argv[++i];
        long* number = option == "--expect"      ? &expect
                       : option == "--window-ms" ? &windowMs
                                                 : nullptr;
        if (number == nullptr ||
            std::from_chars(value.data(), value.data() + value.size(), *number).ec != std::errc{}) {
            expect = 0;  // the usage below
            break;
        }
    }
    if (expect <= 0 || first >= argc) {
        std::cerr << USAGE;
        return quernet::EXIT_USAGE;
    }
    if (!quernet::InPrivateNetworkNamespace()) {
        std::cerr << quernet::NetnsRefusal("cli_find");
        return quernet::EXIT_NO_NAMESPACE;
    }

    long lines = 0;
    long invalid = 0;
    std::set<std::string> units;
    const quernet::bench::Measured run =
        quernet::bench::MeasuredRun({argv + first, argv + argc}, [&](const std::string& line) {
            ++lines;
            const auto key = UnitKey(line);
            if (!key) {
                ++invalid;
                return;
            }
            units.insert(*key);
        });
    const int exit = run.exit;

    std::string command;
    for (int i = first + 1; i < argc; ++i) {
        command += std::string(i > first + 1 ? " " : "") + argv[i];
    }
    std::printf(
        "[%s] units=%ld lines=%ld distinct=%zu invalid=%ld exit=%d first_line_ms=%.0f "
        "last_line_ms=%.0f window_ms=%ld after_window_ms=%.0f\n",
        command.c_str(), expect, lines, units.size(), invalid, exit,
        run.firstLine ? Ms(*run.firstLine) : -1.0, Ms(run.lastLine), windowMs,
        Ms(run.lastLine) - static_cast<double>(windowMs));
    const bool complete = exit == 0 && invalid == 0 && static_cast<long>(units.size()) == expect;
    return complete ? 0 : quernet::EXIT_FAILED;
}
