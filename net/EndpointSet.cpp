/*
 * Gives each chosen interface a broadcast socket of its own and sends through them. Open makes,
 * binds and sends in one go, Send repeats from the endpoints still in use, and Close ends them
 * all. One list holds every socket made, for closing; two parallel lists hold the working
 * endpoints and their interfaces, so one index fits both. Failures of single interfaces are
 * recorded in one place, which keeps the first for the later box.
 */
#include "EndpointSet.h"

#include <algorithm>
#include <cstddef>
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
    if (!only.empty()) {
        std::erase_if(*listed, [only](const LocalInterface& i) {
            return std::find(only.begin(), only.end(), i.name) == only.end();
        });
    }
    for (std::size_t i = 0; i < listed->size(); ++i) {
        const LocalInterface& interface = (*listed)[i];
        // The first interface takes over the socket that served the query, so only later ones need
        // a new one.
        if (i > 0 && !MakeSocket()) {
            Refuse(interface, RefusedAt::Socket, sockets_.LastError());
            continue;
        }
        const SocketHandle endpoint = made_.back();
        if (!sockets_.Bind(endpoint, interface.address)) {
            Refuse(interface, RefusedAt::Bind, sockets_.LastError());
            continue;
        }
        if (!SendFrom(endpoint, interface, datagram)) {
            continue;
        }
        endpoints_.push_back(endpoint);
        interfaces_.push_back(interface);
    }
    // Having no endpoint is a failure only if something refused: with no interface listed, or none
    // matching the names, the result is still Open.
    return endpoints_.empty() && firstRefusal_ ? Opening::AllRefused : Opening::Open;
}

EndpointSet::Sending EndpointSet::Send(std::string_view datagram) {
    if (endpoints_.empty()) {
        return Sending::Sent;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < endpoints_.size(); ++i) {
        if (SendFrom(endpoints_[i], interfaces_[i], datagram)) {
            // Moves working endpoints to the front in their old order, with their interfaces in
            // step. If B of A, B, C fails, C is swapped into B's slot, kept ends at 2 and the tail
            // B is erased. B's socket stays in made_ until Close.
            std::swap(endpoints_[kept], endpoints_[i]);
            std::swap(interfaces_[kept], interfaces_[i]);
            ++kept;
        }
    }
    endpoints_.erase(endpoints_.begin() + static_cast<std::ptrdiff_t>(kept), endpoints_.end());
    interfaces_.erase(interfaces_.begin() + static_cast<std::ptrdiff_t>(kept), interfaces_.end());
    return kept == 0 ? Sending::AllRefused : Sending::Sent;
}

std::span<const SocketHandle> EndpointSet::Endpoints() const {
    // A view of the list itself, not a copy: fetch it again after Send or Close, which may shorten
    // the list.
    return endpoints_;
}

std::span<const LocalInterface> EndpointSet::Interfaces() const {
    return interfaces_;
}

void EndpointSet::ShowRefusal() {
    if (!firstRefusal_) {
        return;
    }
    const RefusedInterface& first = *firstRefusal_;
    if (first.step == RefusedAt::Bind) {
        observer_.ShowBindFailed(static_cast<unsigned>(first.error));
    } else {
        observer_.ShowProblem(NetProblem::TcpIp);
    }
}

void EndpointSet::Close() {
    // Goes through made_ rather than endpoints_, so sockets of refused interfaces are closed too.
    // Emptying it makes a second call, such as the destructor's, do nothing.
    for (const SocketHandle s : made_) {
        sockets_.Close(s);
    }
    made_.clear();
    endpoints_.clear();
    interfaces_.clear();
}

bool EndpointSet::MakeSocket() {
    const SocketHandle s = sockets_.Socket();
    if (s == INVALID_SOCKET) {
        return false;
    }
    // Stored before the options are set, so that a socket failing there is still closed later.
    made_.push_back(s);
    // A socket that would block freezes the run in its receive calls, and one without
    // broadcast cannot send the probe: neither becomes an endpoint.
    return sockets_.SetNonBlocking(s) && sockets_.AllowBroadcast(s);
}

bool EndpointSet::SendFrom(SocketHandle endpoint, const LocalInterface& interface,
                           std::string_view datagram) {
    const long sent = sockets_.SendTo(endpoint, datagram, LIMITED_BROADCAST, UNIT_PORT);
    if (sent == static_cast<long>(datagram.size())) {
        return true;
    }
    // A short send counts as refused too, but no call failed, so 0 is recorded instead of an
    // unrelated last error.
    Refuse(interface, RefusedAt::Send, sent == SOCKET_ERROR ? sockets_.LastError() : 0);
    return false;
}

void EndpointSet::Refuse(const LocalInterface& interface, RefusedAt step, int error) {
    const RefusedInterface refused{interface, step, error};
    if (!firstRefusal_) {
        firstRefusal_ = refused;
    }
    observer_.InterfaceRefused(refused);
}

std::optional<std::vector<LocalInterface>> QueryInterfaces(Sockets& sockets) {
    const SocketHandle s = sockets.Socket();
    if (s == INVALID_SOCKET) {
        return std::nullopt;
    }
    auto interfaces = sockets.InterfaceList(s);
    // Closed before the result is looked at, so a failed query does not leak the socket.
    sockets.Close(s);
    return interfaces;
}

}  // namespace quernet
