#pragma once
// What every subcommand of quernet-cli works with: the sockets, the computer, the link, the output
// and the progress line. main gives the real ones, tests fakes; the sockets' clock times every
// wait, so that tests drive the waits with the fake.

#include <functional>
#include <iosfwd>
#include <string_view>

#include "Host.h"
#include "Link.h"
#include "NetReporter.h"
#include "Progress.h"
#include "Sockets.h"

namespace quernet::cli {

inline constexpr std::string_view PROGRAM = "quernet-cli";

struct Session {
    Session(Sockets& sockets, std::ostream& out, std::ostream& err, bool errIsTerminal,
            Host* host = nullptr)
        : sockets(sockets),
          out(out),
          err(err),
          host(host),
          progress(err, errIsTerminal),
          reporter(sockets, err, progress) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Sockets& sockets;
    std::ostream& out;
    std::ostream& err;
    Host* host;            // what doctor reads of the computer; null where it cannot be read
    Link* link = nullptr;  // routes, ARP probes and TCP connections; null where there are none
    /// Whether the user has asked a watch to end (SIGINT, SIGTERM): asked first by a watch, so
    /// that those signals end other subcommands as usual; unset: never.
    std::function<bool()> stopRequested;
    Progress progress;
    NetReporter reporter;
};

}  // namespace quernet::cli
