// unitsim: simulated units on UDP port 8001, for tests and demos inside a simulated LAN.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <queue>
#include <string>
#include <vector>

#include "DottedAddress.h"
#include "ExitCodes.h"
#include "HttpServer.h"
#include "NetnsGuard.h"
#include "Options.h"
#include "PosixCalls.h"
#include "ShownText.h"
#include "Simulator.h"
#include "UnitProtocol.h"
#include "UnitSocket.h"

namespace {

using quernet::sim::Clock;
using quernet::sim::LogLine;

constexpr std::size_t RECEIVE_BUFFER = 65536;

/// Writes log lines to stdout, each in one write so that several simulators can share a file.
class LogWriter {
  public:
    LogWriter(std::string label, Clock::time_point start)
        : label_(std::move(label)), start_(start) {}

    void operator()(LogLine line) const {
        if (!label_.empty()) {
            line["sim"] = quernet::cli::Latin1ToUtf8(label_);
        }
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_);
        line["t_ms"] = elapsed.count();
        const std::string text = quernet::cli::JsonLine(line) + '\n';
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return;  // nobody reads the log any more; the units go on
            }
            done += static_cast<std::size_t>(n);
        }
    }

  private:
    std::string label_;
    Clock::time_point start_;
};

struct Pending {
    Clock::time_point due;
    std::uint64_t order;
    quernet::posix::Endpoint to;
    quernet::sim::Reply reply;

    bool operator>(const Pending& other) const {
        return due != other.due ? due > other.due : order > other.order;
    }
};

using PendingQueue = std::priority_queue<Pending, std::vector<Pending>, std::greater<>>;

std::string AddressText(quernet::posix::Endpoint endpoint) {
    return quernet::DottedAddress(endpoint.address) + ':' + std::to_string(endpoint.port);
}

/// Raises the receive buffer of `fd` to what `units` units need; returns what it has then.
int SizeReceiveBuffer(int fd, std::size_t units) {
    // The kernel doubles the value asked for, leaving room for its bookkeeping; the charge per
    // datagram that ReceiveBufferFor counts with includes that already.
    const auto wanted = static_cast<int>(std::min<std::size_t>(
        quernet::sim::ReceiveBufferFor(units) / 2, static_cast<std::size_t>(INT_MAX)));
    const auto granted = quernet::posix::IntOption(fd, SOL_SOCKET, SO_RCVBUF);
    if (granted && granted.Value() / 2 < wanted) {
        // Past net.core.rmem_max only as root in the machine's first user namespace (netlab's
        // root mode); elsewhere up to that limit.
        if (!quernet::posix::SetIntOption(fd, SOL_SOCKET, SO_RCVBUFFORCE, wanted)) {
            (void)quernet::posix::SetIntOption(fd, SOL_SOCKET, SO_RCVBUF, wanted);
        }
    }
    return quernet::posix::IntOption(fd, SOL_SOCKET, SO_RCVBUF).Value();
}

class Runner {
  public:
    Runner(const quernet::sim::Options& options, int fd,
           std::optional<quernet::sim::HttpServer> http)
        : fd_(fd),
          paceMbps_(options.paceMbps),
          start_(Clock::now()),
          log_(options.label, start_),
          sim_(options.units, options.behaviour, start_,
               [this](LogLine line) { log_(std::move(line)); }),
          http_(std::move(http)),
          httpPort_(options.httpPort) {}

    int Run(const sigset_t& waitMask) {
        LogLine ready{{"event", "ready"},
                      {"units", sim_.UnitCount()},
                      {"port", quernet::UNIT_PORT},
                      {"rcvbuf", SizeReceiveBuffer(fd_, sim_.UnitCount())}};
        if (httpPort_) {
            ready["http_port"] = *httpPort_;
        }
        log_(std::move(ready));
        for (;;) {
            const Clock::time_point now = Clock::now();
            sim_.OnTime(now);
            SendDue(now);
            std::vector<pollfd> fds{{fd_, POLLIN, 0}};
            if (http_) {
                http_->Watch(fds);
            }
            const timespec timeout = TimeUntilWake(Clock::now());
            const int ready =
                ppoll(fds.data(), fds.size(), timeout.tv_sec < 0 ? nullptr : &timeout, &waitMask);
            if (ready < 0 && errno == EINTR) {
                return 0;  // SIGINT or SIGTERM
            }
            if (ready < 0) {
                std::perror("unitsim: poll");
                return quernet::EXIT_FAILED;
            }
            if (fds[0].revents != 0) {
                ReceiveAll();
            }
            if (http_) {
                http_->Serve(
                    std::span(fds).subspan(1), Clock::now(),
                    [this](std::uint32_t address) { return sim_.PageUnits(address); },
                    [this](LogLine line) { log_(std::move(line)); });
            }
        }
    }

  private:
    void ReceiveAll() {
        std::vector<char> buffer(RECEIVE_BUFFER);
        // Until nothing waits: every error of a non-blocking receive means that here.
        for (;;) {
            const auto received = quernet::posix::RecvFrom(fd_, buffer, MSG_DONTWAIT);
            if (!received) {
                return;
            }
            const auto& [length, stored, from] = received.Value();
            const Clock::time_point now = Clock::now();
            for (auto& reply :
                 sim_.OnDatagram(std::string_view(buffer.data(), stored), AddressText(from), now)) {
                const Clock::time_point due = now + reply.delay;
                pending_.push({due, order_++, from, std::move(reply)});
            }
        }
    }

    /// Sends the replies that are due, no faster than the paced link would carry them.
    void SendDue(Clock::time_point now) {
        while (!pending_.empty() && pending_.top().due <= now && linkFree_ <= now) {
            const Pending& next = pending_.top();
            const std::string& bytes = next.reply.bytes;
            const auto sent = quernet::posix::SendTo(fd_, bytes, next.to);
            LogLine line{{"event", sent ? "reply" : "reply-failed"},
                         {"unit", quernet::cli::Latin1ToUtf8(next.reply.unitId)},
                         {"interface", next.reply.interface},
                         {"to", AddressText(next.to)},
                         {"bytes", quernet::cli::Latin1ToUtf8(bytes)}};
            if (!sent) {
                line["error"] = std::strerror(sent.Error());
            }
            log_(std::move(line));
            if (paceMbps_ > 0) {
                // From when the link was due to be free, not from when this wakes: a late wake
                // sends what the link would have carried meanwhile, so the rate is the link's.
                linkFree_ =
                    std::max(linkFree_, next.due) + quernet::sim::LinkTime(bytes.size(), paceMbps_);
            }
            pending_.pop();
        }
    }

    /// How long to wait for datagrams and connections before there is something to send, a unit
    /// changes or a connection runs out of time; a negative time means no limit.
    timespec TimeUntilWake(Clock::time_point now) const {
        std::optional<Clock::time_point> wake = sim_.NextEvent();
        const auto earlier = [&wake](Clock::time_point at) {
            wake = wake ? std::min(*wake, at) : at;
        };
        if (!pending_.empty()) {
            earlier(std::max(pending_.top().due, linkFree_));
        }
        if (http_) {
            if (const auto deadline = http_->NextDeadline()) {
                earlier(*deadline);
            }
        }
        if (!wake) {
            return {-1, 0};
        }
        const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::max(*wake - now, Clock::duration::zero()));
        return {static_cast<time_t>(wait.count() / 1'000'000'000),
                static_cast<long>(wait.count() % 1'000'000'000)};
    }

    int fd_;
    double paceMbps_;
    Clock::time_point start_;
    LogWriter log_;
    quernet::sim::Simulator sim_;
    std::optional<quernet::sim::HttpServer> http_;
    std::optional<std::uint16_t> httpPort_;
    PendingQueue pending_;
    std::uint64_t order_ = 0;
    Clock::time_point linkFree_{};
};

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = quernet::sim::ParseOptions({argv + 1, argv + argc}, error);
    if (!options) {
        std::cerr << "unitsim: " << error << "\nTry 'unitsim --help'.\n";
        return quernet::EXIT_USAGE;
    }
    if (options->help) {
        std::cout << quernet::sim::Usage();
        return 0;
    }
    if (!quernet::InPrivateNetworkNamespace()) {
        std::cerr << quernet::NetnsRefusal("unitsim");
        return quernet::EXIT_NO_NAMESPACE;
    }
    // Signals are let in only while waiting, so a stop never cuts a reply or a log line short.
    sigset_t stopSignals;
    sigset_t waitMask;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    struct sigaction interrupt {};
    interrupt.sa_handler = [](int) {};
    sigaction(SIGINT, &interrupt, nullptr);
    sigaction(SIGTERM, &interrupt, nullptr);
    signal(SIGPIPE, SIG_IGN);

    const auto socket = quernet::OpenUnitSocket();
    if (!socket) {
        std::cerr << "unitsim: cannot listen on UDP port " << quernet::UNIT_PORT << ": "
                  << std::strerror(socket.Error()) << '\n';
        return quernet::EXIT_FAILED;
    }
    std::optional<quernet::sim::HttpServer> http;
    if (options->httpPort) {
        auto server = quernet::sim::HttpServer::Open(*options->httpPort);
        if (!server) {
            std::cerr << "unitsim: cannot listen on TCP port " << *options->httpPort << ": "
                      << std::strerror(server.Error()) << '\n';
            return quernet::EXIT_FAILED;
        }
        http.emplace(std::move(server.Value()));
    }
    try {
        Runner runner(*options, socket.Value().Fd(), std::move(http));
        return runner.Run(waitMask);
    } catch (const std::exception& e) {
        // Memory that ran out: told, rather than an abort without a word.
        std::cerr << "unitsim: " << e.what() << '\n';
        return quernet::EXIT_FAILED;
    }
}
