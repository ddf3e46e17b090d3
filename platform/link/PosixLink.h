#pragma once
// The link on the machine's own kernel: routes over rtnetlink, probes on packet sockets, TCP
// connections. Probing needs CAP_NET_RAW; the rest needs no privilege.

#include "Link.h"
#include "RouteQuery.h"

namespace quernet {

class PosixLink final : public Link {
  public:
    RouteLookup RouteTo(Ipv4Address destination, Ipv4Address source) override;
    ProbeReport ProbeAddresses(std::span<const ProbeTarget> targets,
                               std::chrono::milliseconds wait) override;
    /// The probes run on a thread of their own: they touch nothing of this object's.
    std::future<ProbeReport> StartProbes(std::vector<ProbeTarget> targets,
                                         std::chrono::milliseconds wait) override;
    TcpAttempt ConnectTcp(Ipv4Address address, std::uint16_t port,
                          std::chrono::milliseconds timeout) override;

  private:
    RouteQuery routes_;
};

}  // namespace quernet
