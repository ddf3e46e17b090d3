#pragma once
// One broadcast socket per local IPv4 interface, bound to that interface's address: opened by a
// network operation for itself and closed before the operation returns. An interface that
// refuses its endpoint is left out and the others go on: a firewall that blocks one interface
// must not hide the units on the rest.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "NetObserver.h"
#include "Sockets.h"

namespace quernet {

class EndpointSet {
  public:
    enum class Opening {
        Open,               // every interface that did not refuse has its endpoint and it has
                            // sent; also when there is no interface at all
        FirstSocketFailed,  // box shown
        QueryFailed,        // no box: the owner decides what the user is told
        AllRefused,         // every interface refused, nothing was sent; no box yet
    };

    enum class Sending {
        Sent,        // out on every endpoint that did not refuse, at least one; also when the set
                     // never had an endpoint
        AllRefused,  // every endpoint refused, nothing was sent; no box yet
    };

    EndpointSet(Sockets& sockets, NetObserver& observer);
    ~EndpointSet();
    EndpointSet(const EndpointSet&) = delete;
    EndpointSet& operator=(const EndpointSet&) = delete;

    /// Makes, binds and sends on one endpoint after another: each endpoint sends `datagram` to
    /// the limited broadcast address right after it is bound, before the next socket is made.
    /// Only interfaces named in `only` get an endpoint; every interface when it is empty. An
    /// interface whose socket cannot be made, bound or sent on is refused (the observer hears of
    /// each) and the next one is tried. What was made stays open until Close.
    Opening Open(std::string_view datagram, std::span<const std::string> only = {});

    /// Sends `datagram` again from every endpoint, in order: a later command of a batch, or the
    /// probe again. An endpoint whose send fails is refused as in Open and left out from then on.
    Sending Send(std::string_view datagram);

    /// The endpoints that are bound and have sent, in interface order.
    std::span<const SocketHandle> Endpoints() const;
    /// The interface of each of Endpoints(), in the same order.
    std::span<const LocalInterface> Interfaces() const;
    /// The box of the first interface that refused, even after Close; nothing when none did.
    void ShowRefusal();

    /// Closes every socket made, in the order they were made; once only.
    void Close();

  private:
    /// A new non-blocking, broadcast-enabled socket at the back of made_; false when none could
    /// be made so (one that was made is kept for Close all the same).
    bool MakeSocket();
    /// Sends `datagram` to the units from `endpoint`; when that fails, refuses `interface`.
    bool SendFrom(SocketHandle endpoint, const LocalInterface& interface,
                  std::string_view datagram);
    /// Leaves `interface` out: refused at `step` with `error`.
    void Refuse(const LocalInterface& interface, RefusedAt step, int error);

    Sockets& sockets_;
    NetObserver& observer_;
    std::vector<SocketHandle> made_;
    std::vector<SocketHandle> endpoints_;
    std::vector<LocalInterface> interfaces_;        // of endpoints_
    std::optional<RefusedInterface> firstRefusal_;  // each refusal goes to the observer
};

/// The interfaces an endpoint set chooses from, read on a socket of its own that is closed
/// again; nullopt when no socket could be made or the query failed. Shows nothing.
std::optional<std::vector<LocalInterface>> QueryInterfaces(Sockets& sockets);

}  // namespace quernet
