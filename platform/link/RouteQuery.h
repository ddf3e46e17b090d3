#pragma once
// The kernel's route to an address, asked over rtnetlink as `ip route get` asks it: one netlink
// socket, opened at the first question and kept for the next, since a find of thousands of
// units asks once for each.

#include <cstdint>

#include "Link.h"
#include "OwnedFd.h"

namespace quernet {

class RouteQuery {
  public:
    /// As Link::RouteTo.
    RouteLookup Ask(Ipv4Address destination, Ipv4Address source);

  private:
    OwnedFd socket_;
    std::uint32_t sequence_ = 0;
};

}  // namespace quernet
