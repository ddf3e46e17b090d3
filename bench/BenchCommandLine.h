#pragma once
// The command line of a benchmark program, read by CLI11 as quernet-cli's is.

#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <optional>

#include "ExitCodes.h"

namespace quernet::bench {

/// Reads `argv` into `app`'s options: nullopt to go on, else the status to end with (0 after
/// --help, EXIT_USAGE after a mistake; CLI11 has printed which).
inline std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
        return std::nullopt;
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? 0 : EXIT_USAGE;
    }
}

/// Runs `body`, the whole of a benchmark's main: an exception that escapes it (memory that ran
/// out, an option defined twice) is told and ends the program with EXIT_FAILED, not an abort.
template <class Body>
int Guarded(const char* program, Body body) {
    try {
        return body();
    } catch (const std::exception& e) {
        std::cerr << program << ": " << e.what() << '\n';
        return EXIT_FAILED;
    }
}

}  // namespace quernet::bench
