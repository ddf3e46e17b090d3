/*
 * Answers the Link calls from the kernel through a kept RouteQuery, ProbeArp and TcpConnection,
 * turning the last one's error number into a TcpAttempt.
 */
#include "PosixLink.h"

#include <cerrno>
#include <utility>

#include "ArpProbes.h"
#include "TcpConnection.h"

namespace quernet {

RouteLookup PosixLink::RouteTo(Ipv4Address destination, Ipv4Address source) {
    return routes_.Ask(destination, source);
}

ProbeReport PosixLink::ProbeAddresses(std::span<const ProbeTarget> targets,
                                      std::chrono::milliseconds wait) {
    return ProbeArp(targets, wait);
}

std::future<ProbeReport> PosixLink::StartProbes(std::vector<ProbeTarget> targets,
                                                std::chrono::milliseconds wait) {
    // The lambda owns the targets, since this call's own vector is gone before the thread ends. A
    // future from std::async waits for its task when destroyed, so dropping it blocks until the
    // probes finish.
    return std::async(std::launch::async,
                      [targets = std::move(targets), wait] { return ProbeArp(targets, wait); });
}

TcpAttempt PosixLink::ConnectTcp(Ipv4Address address, std::uint16_t port,
                                 std::chrono::milliseconds timeout) {
    const auto connection =
        TcpConnection::Open(address, port, TcpConnection::Clock::now() + timeout);
    // Error 0 means connected; the connection closes when it goes out of scope here.
    switch (connection.Error()) {
        case 0:
            return TcpAttempt{TcpOutcome::Connected, 0};
        case ECONNREFUSED:
            return TcpAttempt{TcpOutcome::Refused, ECONNREFUSED};
        case ETIMEDOUT:
            return TcpAttempt{TcpOutcome::TimedOut, ETIMEDOUT};
        default:
            return TcpAttempt{TcpOutcome::Failed, connection.Error()};
    }
}

}  // namespace quernet
