#pragma once
// One broadcast socket per local IPv4 interface, bound to that interface's address: opened by a
// network operation for itself and closed before the operation returns.

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "NetObserver.h"
#include "Sockets.h"

namespace quernet {

class EndpointSet {
  public:
    enum class Opening {
        Open,               // every interface has its endpoint and it has sent (none: no interface)
        FirstSocketFailed,  // box shown
        QueryFailed,        // no box: the owner decides what the user is told
        LaterSocketFailed,  // box shown; the endpoints before it have sent
        BindFailed,         // box shown; the endpoints before it have sent
        SendFailed,         // box shown
    };

    EndpointSet(Sockets& sockets, NetObserver& observer);
    ~EndpointSet();
    EndpointSet(const EndpointSet&) = delete;
    EndpointSet& operator=(const EndpointSet&) = delete;

    /// Makes, binds and sends on one endpoint after another: each endpoint sends the datagram
    /// `next()` makes to the limited broadcast address right after it is bound, before the next
    /// socket is made. Stops at the first failure; what was made stays open until Close.
    Opening Open(const std::function<std::string()>& next);

    /// The endpoints that are bound and have sent, in interface order.
    std::span<const SocketHandle> Endpoints() const;

    /// Closes every socket made, in the order they were made; once only.
    void Close();

  private:
    /// A new non-blocking, broadcast-enabled socket, kept for Close; false when none was made.
    bool MakeSocket();

    Sockets& sockets_;
    NetObserver& observer_;
    std::vector<SocketHandle> made_;
    std::size_t ready_ = 0;
};

}  // namespace quernet
