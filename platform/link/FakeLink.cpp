/*
 * Plays a network link from tables held in memory, with no traffic and no waiting. Each of the
 * three calls looks its arguments up in those tables, falls back to a fixed answer when nothing is
 * entered, and adds one line to the shared log. As lines are appended in call order, the log shows
 * which calls were made, in what sequence and, for routes and connections, with what result.
 */
#include "FakeLink.h"

#include <cerrno>

#include "DottedAddress.h"

namespace quernet {
namespace {

std::string Ms(std::chrono::milliseconds ms) {
    return std::to_string(ms.count()) + "ms";
}

std::string RouteText(const RouteLookup& lookup) {
    switch (lookup.outcome) {
        case RouteOutcome::Found: {
            const Route& route = lookup.route;
            // A route without an interface name is shown by its index, so index 3 gives "dev if3".
            std::string text =
                "dev " + (route.interfaceName.empty() ? "if" + std::to_string(route.interfaceIndex)
                                                      : route.interfaceName);
            if (route.gateway) {
                text += " via " + DottedAddress(*route.gateway);
            }
            return text;
        }
        case RouteOutcome::NoRoute:
            return "none " + std::to_string(lookup.error);
        case RouteOutcome::QueryFailed:
            // Leaves the switch for the shared "failed" text below, which also serves any value
            // outside the listed cases.
            break;
    }
    return "failed " + std::to_string(lookup.error);
}

std::string TcpText(const TcpAttempt& attempt) {
    switch (attempt.outcome) {
        case TcpOutcome::Connected:
            return "connected";
        case TcpOutcome::Refused:
            return "refused";
        case TcpOutcome::TimedOut:
            return "timed out";
        case TcpOutcome::Failed:
            break;
    }
    return "failed " + std::to_string(attempt.error);
}

}  // namespace

RouteLookup FakeLink::RouteTo(Ipv4Address destination, Ipv4Address source) {
    // The answer for a destination with no entry in routes.
    RouteLookup lookup{RouteOutcome::NoRoute, ENETUNREACH, {}};
    // Goes before the table: while an error is set, even a destination that has a route fails.
    if (routeQueryError != 0) {
        lookup = RouteLookup{RouteOutcome::QueryFailed, routeQueryError, {}};
    } else if (const auto route = routes.find(destination); route != routes.end()) {
        lookup = RouteLookup{RouteOutcome::Found, 0, route->second};
    }
    log.push_back("route " + DottedAddress(destination) + " from " + DottedAddress(source) + ": " +
                  RouteText(lookup));
    return lookup;
}

ProbeReport FakeLink::ProbeAddresses(std::span<const ProbeTarget> targets,
                                     std::chrono::milliseconds wait) {
    std::string line = "probe";
    const char* separator = " ";
    for (const ProbeTarget& target : targets) {
        line += separator + target.interface + ' ' + DottedAddress(target.address);
        separator = ", ";
    }
    line += " within " + Ms(wait);
    // Returns before probed grows and with no answers, so a caller must look at the report's
    // status before indexing them.
    if (!probesPermitted) {
        log.push_back(line + ": not permitted");
        return ProbeReport{Probing::NotPermitted, {}};
    }
    log.push_back(line);
    ProbeReport report{Probing::Done, {}};
    for (const ProbeTarget& target : targets) {
        // Records the target whatever its answer, even one on an interface listed in unprobed.
        probed.push_back(target);
        // The interface's entry outranks a holder of the address. Each pass adds exactly one
        // answer, so answers line up with targets, duplicates included.
        if (const auto why = unprobed.find(target.interface); why != unprobed.end()) {
            report.answers.push_back(why->second);
        } else if (const auto holder = holders.find({target.interface, target.address});
                   holder != holders.end()) {
            report.answers.push_back(ProbeAnswer{ProbeOutcome::InUse, holder->second, 0});
        } else {
            report.answers.push_back(ProbeAnswer{ProbeOutcome::Free, {}, 0});
        }
    }
    return report;
}

TcpAttempt FakeLink::ConnectTcp(Ipv4Address address, std::uint16_t port,
                                std::chrono::milliseconds timeout) {
    // A port without an entry times out at once; timeout only shows up in the log line.
    TcpAttempt attempt{TcpOutcome::TimedOut, ETIMEDOUT};
    if (const auto scripted = ports.find({address, port}); scripted != ports.end()) {
        attempt = scripted->second;
    }
    log.push_back("connect " + DottedAddress(address) + ':' + std::to_string(port) + " within " +
                  Ms(timeout) + ": " + TcpText(attempt));
    return attempt;
}

}  // namespace quernet
