// quernet-cli: find, set, apply and doctor from the command line.

#include <unistd.h>

#include <iostream>

#include "Cli.h"
#include "PosixSockets.h"
#include "SystemHost.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    quernet::PosixSockets sockets;
    quernet::cli::SystemHost host;
    quernet::cli::Environment environment{sockets, std::cout, std::cerr, isatty(STDERR_FILENO) == 1,
                                          &host};
    quernet::cli::Cli cli(environment);
    const auto status = cli.Run({argv, static_cast<std::size_t>(argc)});
    std::cout.flush();
    return quernet::cli::Code(status);
}
