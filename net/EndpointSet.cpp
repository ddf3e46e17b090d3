#include "EndpointSet.h"

#include "UnitProtocol.h"

namespace quernet {

EndpointSet::EndpointSet(Sockets& sockets, NetObserver& observer)
    : sockets_(sockets), observer_(observer) {}

EndpointSet::~EndpointSet() {
    Close();
}

EndpointSet::Opening EndpointSet::Open(const std::function<std::string()>& next) {
    // The interface query needs a socket, so the first endpoint's socket comes before the list.
    if (!MakeSocket()) {
        observer_.ShowProblem(NetProblem::TcpIp);
        return Opening::FirstSocketFailed;
    }
    const auto interfaces = sockets_.InterfaceList(made_.front());
    if (!interfaces) {
        return Opening::QueryFailed;
    }
    for (std::size_t i = 0; i < interfaces->size(); ++i) {
        if (i > 0 && !MakeSocket()) {
            observer_.ShowProblem(NetProblem::TcpIp);
            return Opening::LaterSocketFailed;
        }
        const SocketHandle endpoint = made_.back();
        if (!sockets_.Bind(endpoint, (*interfaces)[i])) {
            observer_.ShowBindFailed(static_cast<unsigned>(sockets_.LastError()));
            return Opening::BindFailed;
        }
        const std::string datagram = next();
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

void EndpointSet::Close() {
    for (const SocketHandle s : made_) {
        sockets_.Close(s);
    }
    made_.clear();
    ready_ = 0;
}

bool EndpointSet::MakeSocket() {
    const SocketHandle s = sockets_.Socket();
    if (s == INVALID_SOCKET) {
        return false;
    }
    made_.push_back(s);
    sockets_.SetNonBlocking(s);
    sockets_.AllowBroadcast(s);
    return true;
}

}  // namespace quernet
