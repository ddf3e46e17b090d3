#pragma once
// A scripted link for tests: routes, hosts that answer probes, ports that accept, and a record
// of every call, in a log of its own or in the one a FakeSockets writes, so that a test sees the
// order of both (every probe before the first datagram sent, say). Nothing waits: a probe's
// wait is recorded, not spent.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Link.h"

namespace quernet {

class FakeLink final : public Link {
  public:
    /// Records into `log` of its own.
    FakeLink() : log(ownLog_) {}
    /// Records into `sharedLog` (a FakeSockets' log), which must outlive it.
    explicit FakeLink(std::vector<std::string>& sharedLog) : log(sharedLog) {}
    FakeLink(const FakeLink&) = delete;
    FakeLink& operator=(const FakeLink&) = delete;

    // Script.

    /// The route to each destination, whatever the source; any other has none (ENETUNREACH).
    /// An unnamed interface of a route is named after its index ("if2") in the log.
    std::map<Ipv4Address, Route> routes;
    /// Not 0: every route query fails with this error.
    int routeQueryError = 0;
    /// Who answers probes: the hardware address that holds an address on an interface.
    std::map<std::pair<std::string, Ipv4Address>, MacAddress> holders;
    /// Interfaces whose targets get this answer instead of being probed (NoSuchInterface,
    /// NoArp, Failed with its error).
    std::map<std::string, ProbeAnswer> unprobed;
    /// false: this process may not probe, as a user without CAP_NET_RAW may not.
    bool probesPermitted = true;
    /// How a connection to each address and port ends; any other times out.
    std::map<std::pair<Ipv4Address, std::uint16_t>, TcpAttempt> ports;

    // Record.

    /// Every call in order, with what it gave:
    /// "route 10.0.0.20 from 10.0.0.1: dev eth0", "route 10.0.1.5 from 10.0.0.1: dev eth0 via
    /// 10.0.0.254", "route 192.168.7.20 from 10.0.0.1: none 101", "route ...: failed 24";
    /// "probe eth0 10.0.0.5, eth1 10.0.1.5 within 1000ms" (": not permitted" when so);
    /// "connect 10.0.0.20:80 within 2000ms: connected" (refused, timed out, failed 113).
    std::vector<std::string>& log;
    /// Every target of every probe call that was permitted, in order.
    std::vector<ProbeTarget> probed;

    // Link.

    RouteLookup RouteTo(Ipv4Address destination, Ipv4Address source) override;
    ProbeReport ProbeAddresses(std::span<const ProbeTarget> targets,
                               std::chrono::milliseconds wait) override;
    TcpAttempt ConnectTcp(Ipv4Address address, std::uint16_t port,
                          std::chrono::milliseconds timeout) override;

  private:
    std::vector<std::string> ownLog_;
};

}  // namespace quernet
