/*
 * Takes each connection through reading, writing and draining, driven by the caller's poll loop.
 * The caller fills its list with Watch, limits its wait by NextDeadline and hands the same entries
 * to Serve, with no other change to the connections in between, because entries and connections
 * are matched by position. Step and what it calls do the work of one phase and return false when
 * the connection is finished; Serve then closes and removes it. The answers themselves come from
 * AnswerHttp and HttpTimeout.
 */
#include "HttpServer.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "DottedAddress.h"
#include "HttpPage.h"
#include "ShownText.h"

namespace quernet::sim {
namespace {

// A browser, a test or a connect check at a time; more wait in the listen backlog.
constexpr std::size_t MAX_CONNECTIONS = 16;
constexpr int BACKLOG = 16;
// For the request to arrive, and again for the answer to leave: a client that stalls cannot
// hold a connection longer.
constexpr auto STEP_TIME = std::chrono::seconds(5);

std::string EndpointText(posix::Endpoint endpoint) {
    return DottedAddress(endpoint.address) + ':' + std::to_string(endpoint.port);
}

}  // namespace

ErrorOr<HttpServer> HttpServer::Open(std::uint16_t port) {
    const auto fd = posix::TcpSocket();
    if (!fd) {
        return SystemError{fd.Error()};
    }
    // From here on `server` owns the descriptor, so a failure below closes it through the
    // destructor. Each later step runs only if the one before it succeeded, which keeps the first
    // error for the caller.
    HttpServer server(fd.Value());
    // A unitsim started again at once finds the port free of its predecessor's connections.
    ErrorOr<> done = posix::SetIntOption(fd.Value(), SOL_SOCKET, SO_REUSEADDR, 1);
    // The address option has to be set before this call, since bind is what consults it.
    if (done) {
        done = posix::Bind(fd.Value(), 0, port);
    }
    if (done) {
        done = posix::Listen(fd.Value(), BACKLOG);
    }
    if (!done) {
        return SystemError{done.Error()};
    }
    return server;
}

// The source is left with -1 and an empty list, so its destructor closes nothing that now belongs
// to this object. Open depends on this when it returns its local server.
HttpServer::HttpServer(HttpServer&& other) noexcept
    : listening_(std::exchange(other.listening_, -1)), connections_(std::move(other.connections_)) {
    other.connections_.clear();
}

HttpServer::~HttpServer() {
    for (const Connection& connection : connections_) {
        posix::Close(connection.fd);
    }
    if (listening_ >= 0) {
        posix::Close(listening_);
    }
}

void HttpServer::Watch(std::vector<pollfd>& fds) const {
    // The listening entry is added even when there is no room: poll skips a negative descriptor
    // and reports no events for it. So entry 0 is always the listener and entry i + 1 is
    // connection i, which Serve relies on.
    fds.push_back({connections_.size() < MAX_CONNECTIONS ? listening_ : -1, POLLIN, 0});
    for (const Connection& connection : connections_) {
        // Writability is asked for only while an answer is waiting; an idle socket is nearly
        // always writable and would wake poll at once, again and again.
        const short events = connection.phase == Connection::Phase::Writing ? POLLOUT : POLLIN;
        fds.push_back({connection.fd, events, 0});
    }
}

std::optional<Clock::time_point> HttpServer::NextDeadline() const {
    std::optional<Clock::time_point> next;
    for (const Connection& connection : connections_) {
        if (!next || connection.deadline < *next) {
            next = connection.deadline;
        }
    }
    return next;
}

void HttpServer::Serve(std::span<const pollfd> ready, Clock::time_point now, const Pages& pages,
                       const Log& log) {
    // Connections first, while they still match the entries Watch made for them.
    std::vector<bool> done(connections_.size(), false);
    // Finished connections are only marked in this pass; erasing one here would shift the later
    // ones away from their entries. Any event counts as a reason to step, errors and hang-ups
    // included, since the next socket call reports what happened.
    for (std::size_t i = 0; i < connections_.size(); ++i) {
        const bool stepped = i + 1 < ready.size() && ready[i + 1].revents != 0;
        Connection& connection = connections_[i];
        if (stepped) {
            done[i] = !Step(connection, now, pages, log);
        }
        // Tested after the step, so a request that completes in this very round is still answered.
        // Reading more bytes does not move the deadline: a client that sends one byte at a time is
        // cut off 5 seconds after it was accepted.
        if (!done[i] && connection.deadline <= now) {
            if (connection.phase == Connection::Phase::Reading) {
                // A late request still gets an answer, and Answer gives it a fresh 5 seconds to
                // leave. A connection late in writing or draining is just closed.
                Answer(connection, HttpTimeout(connection.received), {}, now, log);
                done[i] = !Write(connection, now);
            } else {
                done[i] = true;
            }
        }
    }
    // From the back, so that an erase moves only connections already looked at: with 1 and 3
    // marked, 3 goes first and 1 keeps its place.
    for (std::size_t i = connections_.size(); i-- > 0;) {
        if (done[i]) {
            posix::Close(connections_[i].fd);
            connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // Last, so that the slots freed above can be filled in the same round and the new connections
    // do not upset the positions used by the loops.
    if (!ready.empty() && ready[0].revents != 0) {
        AcceptAll(now);
    }
}

void HttpServer::AcceptAll(Clock::time_point now) {
    while (connections_.size() < MAX_CONNECTIONS) {
        const auto accepted = posix::Accept(listening_);
        if (!accepted) {
            return;  // none waits, or it went before it could be taken
        }
        const int fd = accepted.Value().fd;
        // The local address shows which of the host's addresses the client came to, and Read picks
        // the units by it. Without it the connection is of no use, and it must be closed here
        // because it is not in the list yet.
        const auto local = posix::BoundTo(fd);
        if (!local) {
            posix::Close(fd);
            continue;
        }
        connections_.push_back({.fd = fd,
                                .from = accepted.Value().from,
                                .to = local.Value(),
                                .deadline = now + STEP_TIME});
    }
}

bool HttpServer::Step(Connection& connection, Clock::time_point now, const Pages& pages,
                      const Log& log) {
    switch (connection.phase) {
        case Connection::Phase::Reading:
            return Read(connection, now, pages, log);
        case Connection::Phase::Writing:
            return Write(connection, now);
        case Connection::Phase::Draining: {
            // What the client still sends is read and dropped until it closes, so that closing
            // with unread data does not reset the connection before the answer has arrived.
            std::array<char, 2048> discard{};
            const auto read = posix::Recv(connection.fd, discard);
            // 0 bytes means that the client has closed, which ends the draining; EAGAIN means that
            // nothing is there yet, and any other error ends it too.
            return read ? read.Value() > 0 : read.Error() == EAGAIN;
        }
    }
    return false;
}

bool HttpServer::Read(Connection& connection, Clock::time_point now, const Pages& pages,
                      const Log& log) {
    std::array<char, 2048> buffer{};
    // At least 1 here, because a connection that reaches the limit leaves the reading phase below.
    // A read into no room would return 0 and look like the client's close. With 8000 bytes held,
    // at most 192 more are taken.
    const std::size_t room = MAX_HTTP_REQUEST - connection.received.size();
    const auto read =
        posix::Recv(connection.fd, std::span(buffer).first(std::min(room, buffer.size())));
    if (!read) {
        if (read.Error() == EAGAIN) {
            return true;
        }
        log({{"event", "http"},
             {"from", EndpointText(connection.from)},
             {"to", EndpointText(connection.to)},
             {"error", std::strerror(read.Error())}});
        return false;
    }
    connection.received.append(buffer.data(), read.Value());
    // The client may have closed only its sending side and still be waiting, so what came before
    // the end is answered below.
    const bool ended = read.Value() == 0;
    if (ended && connection.received.empty()) {
        // A connect check: nothing asked, nothing to answer.
        log({{"event", "http"},
             {"from", EndpointText(connection.from)},
             {"to", EndpointText(connection.to)},
             {"status", 0}});
        return false;
    }
    if (ended || HttpHeadComplete(connection.received) ||
        connection.received.size() >= MAX_HTTP_REQUEST) {
        // Looked up only once the request is in, and used at once: the pointers are not kept in
        // the connection.
        const std::vector<const SimUnit*> units = pages(connection.to.address);
        Answer(connection, AnswerHttp(connection.received, units), units, now, log);
        // Tried right away, without waiting for another round of poll; what does not fit is sent
        // when the socket has room.
        return Write(connection, now);
    }
    return true;
}

// Logs the answer and queues it. The log line is written before the first byte is sent, so it
// tells what was decided, not that the client received it.
void HttpServer::Answer(Connection& connection, const HttpAnswer& answer,
                        const std::vector<const SimUnit*>& units, Clock::time_point now,
                        const Log& log) const {
    LogLine line{{"event", "http"},
                 {"from", EndpointText(connection.from)},
                 {"to", EndpointText(connection.to)},
                 {"request", cli::Latin1ToUtf8(answer.requestLine)},
                 {"status", answer.status}};
    // `units` may be filled for an error answer as well, but only the page names them, so only a
    // 200 logs them.
    if (answer.status == 200) {
        LogLine ids = LogLine::array();
        for (const SimUnit* unit : units) {
            ids.push_back(cli::Latin1ToUtf8(unit->id));
        }
        line["units"] = std::move(ids);
    }
    log(std::move(line));
    connection.answer = answer.bytes;
    connection.phase = Connection::Phase::Writing;
    connection.deadline = now + STEP_TIME;
}

bool HttpServer::Write(Connection& connection, Clock::time_point now) {
    const std::string_view answer = connection.answer;
    // `sent` survives between calls: if 3000 of 5000 bytes leave before the socket is full, the
    // next call goes on at byte 3000.
    while (connection.sent < answer.size()) {
        const auto sent = posix::Send(connection.fd, answer.substr(connection.sent));
        if (!sent) {
            return sent.Error() == EAGAIN;  // wait until there is room; any other error ends it
        }
        connection.sent += sent.Value();
    }
    // Only once the whole answer is handed over: the client sees its end, while this side can
    // still read what the client sends.
    if (!posix::ShutdownWrite(connection.fd)) {
        return false;
    }
    connection.phase = Connection::Phase::Draining;
    // The deadline may only move closer, so draining shares the time given for writing: an answer
    // queued at second 10 ends by second 15, even if draining starts at 12.
    connection.deadline = std::min(connection.deadline, now + STEP_TIME);
    return true;
}

}  // namespace quernet::sim
