// quernet-cli: the subcommands on the machine's own sockets, link and interfaces.

#include <unistd.h>

#include <iostream>

#include "PosixLink.h"
#include "PosixSockets.h"
#include "StopSignals.h"
#include "Subcommands.h"
#include "SystemHost.h"

// The sockets, host and link are declared before the session, which is given their addresses, so
// they are destroyed after it. SIGINT and SIGTERM keep their usual effect until StopSignalled is
// first called; storing it here installs nothing.
int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    quernet::PosixSockets sockets;
    quernet::cli::SystemHost host;
    quernet::PosixLink link;
    quernet::cli::Session session(sockets, std::cout, std::cerr, isatty(STDERR_FILENO) == 1, &host);
    session.link = &link;
    session.stopRequested = quernet::cli::StopSignalled;
    const auto status =
        quernet::cli::RunCommandLine(session, {argv, static_cast<std::size_t>(argc)});
    std::cout.flush();
    return quernet::cli::Code(status);
}
