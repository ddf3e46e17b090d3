#include "EndpointSet.h"

#include <algorithm>
#include <utility>

#include "UnitProtocol.h"

namespace quernet {

EndpointSet::EndpointSet(Sockets& sockets, NetObserver& observer)
    : sockets_(sockets), observer_(observer) {}

EndpointSet::~EndpointSet() {
    Close();
}

EndpointSet::Opening EndpointSet::Open(std::string_view datagram,
                                       std::span<const std::string> only) {
    // The interface query needs a socket, so the first endpoint's socket comes before the list.
    if (!MakeSocket()) {
        observer_.ShowProblem(NetProblem::TcpIp);
        return Opening::FirstSocketFailed;
    }
    auto listed = sockets_.InterfaceList(made_.front());
    if (!listed) {
        return Opening::QueryFailed;
    }
    interfaces_ = std::move(*listed);
    if (!only.empty()) {
        std::erase_if(interfaces_, [only](const LocalInterface& i) {
            return std::find(only.begin(), only.end(), i.name) == only.end();
        });
    }
    for (std::size_t i = 0; i < interfaces_.size(); ++i) {
        if (i > 0 && !MakeSocket()) {
            observer_.ShowProblem(NetProblem::TcpIp);
            return Opening::LaterSocketFailed;
        }
        const SocketHandle endpoint = made_.back();
        if (!sockets_.Bind(endpoint, interfaces_[i].address)) {
            observer_.ShowBindFailed(static_cast<unsigned>(sockets_.LastError()));
            return Opening::BindFailed;
        }
        if (sockets_.SendTo(endpoint, datagram, LIMITED_BROADCAST, UNIT_PORT) !=
            static_cast<long>(datagram.size())) {
            observer_.ShowProblem(NetProblem::TcpIp);
            return Opening::SendFailed;
        }
        ++ready_;
    }
    return Opening::Open;
}

std::span<const SocketHandle> EndpointSet::Endpoints() const {
    return std::span(made_).first(ready_);
}

std::span<const LocalInterface> EndpointSet::Interfaces() const {
    return std::span(interfaces_).first(ready_);
}

void EndpointSet::Close() {
    for (const SocketHandle s : made_) {
        sockets_.Close(s);
    }
    made_.clear();
    interfaces_.clear();
    ready_ = 0;
}

bool EndpointSet::MakeSocket() {
    const SocketHandle s = sockets_.Socket();
    if (s == INVALID_SOCKET) {
        return false;
    }
    made_.push_back(s);
    // A socket that would block freezes the run in its receive calls, and one without
    // broadcast cannot send the probe: neither becomes an endpoint.
    return sockets_.SetNonBlocking(s) && sockets_.AllowBroadcast(s);
}

std::optional<std::vector<LocalInterface>> QueryInterfaces(Sockets& sockets) {
    const SocketHandle s = sockets.Socket();
    if (s == INVALID_SOCKET) {
        return std::nullopt;
    }
    auto interfaces = sockets.InterfaceList(s);
    sockets.Close(s);
    return interfaces;
}

}  // namespace quernet
