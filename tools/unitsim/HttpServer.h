#pragma once
// The web server of the simulated units of one host: one request per connection, read and
// answered without blocking inside unitsim's own wait, each connection bounded in size and time.

#include <poll.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ErrorOr.h"
#include "LogLine.h"
#include "PosixCalls.h"
#include "SimUnit.h"
#include "UnitQueue.h"

namespace quernet::sim {

struct HttpAnswer;

class HttpServer {
  public:
    /// The units the page at a local address names (Simulator::PageUnits).
    using Pages = std::function<std::vector<const SimUnit*>(std::uint32_t address)>;
    using Log = std::function<void(LogLine)>;

    /// Listens on TCP `port` of every local address.
    static ErrorOr<HttpServer> Open(std::uint16_t port);

    HttpServer(HttpServer&& other) noexcept;
    HttpServer& operator=(HttpServer&&) = delete;
    ~HttpServer();

    /// Appends what to wait for: new connections while there is room, and each connection's
    /// next step.
    void Watch(std::vector<pollfd>& fds) const;

    /// Takes the steps that `ready` (the entries Watch appended, as poll left them) allows,
    /// then ends what has run out of time by `now`. Each answered request is logged.
    void Serve(std::span<const pollfd> ready, Clock::time_point now, const Pages& pages,
               const Log& log);

    /// When the next connection runs out of time, if any is open.
    std::optional<Clock::time_point> NextDeadline() const;

  private:
    struct Connection {
        enum class Phase { Reading, Writing, Draining };

        int fd;
        posix::Endpoint from;
        posix::Endpoint to;
        Clock::time_point deadline;
        Phase phase = Phase::Reading;
        std::string received{};
        std::string answer{};
        std::size_t sent = 0;
    };

    explicit HttpServer(int fd) : listening_(fd) {}

    void AcceptAll(Clock::time_point now);
    /// One step of `connection`; false when it is done with and is to be closed.
    bool Step(Connection& connection, Clock::time_point now, const Pages& pages, const Log& log);
    bool Read(Connection& connection, Clock::time_point now, const Pages& pages, const Log& log);
    bool Write(Connection& connection, Clock::time_point now);
    void Answer(Connection& connection, const HttpAnswer& answer,
                const std::vector<const SimUnit*>& units, Clock::time_point now,
                const Log& log) const;

    int listening_;
    std::vector<Connection> connections_;
};

}  // namespace quernet::sim
