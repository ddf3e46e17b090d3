// The help and version texts of quernet-cli, for the manual that help2man makes from them. This
// program has no sockets, so that making the manual can never send anything.

#include <iostream>
#include <variant>

#include "CommandLine.h"

int main(int argc, char** argv) {
    using quernet::cli::Code;
    using quernet::cli::ExitStatus;
    const auto parsed = quernet::cli::ParseCommandLine({argv, static_cast<std::size_t>(argc)},
                                                       std::cout, std::cerr);
    if (const auto* status = std::get_if<ExitStatus>(&parsed)) {
        return Code(*status);
    }
    std::cerr << argv[0] << ": only --help and --version here\n";
    return Code(ExitStatus::Usage);
}
