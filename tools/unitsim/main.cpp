// unitsim: simulated units on UDP port 8001, for tests and demos inside a simulated LAN.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <queue>
#include <string>
#include <vector>

#include "DottedAddress.h"
#include "ExitCodes.h"
#include "NetnsGuard.h"
#include "Options.h"
#include "PosixCalls.h"
#include "Simulator.h"
#include "UnitProtocol.h"
#include "UnitSocket.h"

namespace {

using quernet::sim::Clock;
using quernet::sim::JsonLine;

constexpr std::size_t RECEIVE_BUFFER = 65536;

/// Writes log lines to stdout, each in one write so that several simulators can share a file.
class LogWriter {
  public:
    LogWriter(std::string label, Clock::time_point start)
        : label_(std::move(label)), start_(start) {}

    void operator()(JsonLine line) const {
        if (!label_.empty()) {
            line.Text("sim", label_);
        }
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_);
        const std::string text = line.Number("t_ms", elapsed.count()).Str() + '\n';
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

class Runner {
  public:
    Runner(const quernet::sim::Options& options, int fd)
        : fd_(fd),
          paceMbps_(options.paceMbps),
          log_(options.label, Clock::now()),
          sim_(options.units, options.restart, [this](JsonLine line) { log_(std::move(line)); }) {}

    int Run(const sigset_t& waitMask) {
        log_(JsonLine()
                 .Text("event", "ready")
                 .Number("units", static_cast<long long>(sim_.UnitCount()))
                 .Number("port", quernet::UNIT_PORT));
        for (;;) {
            const Clock::time_point now = Clock::now();
            sim_.OnTime(now);
            SendDue(now);
            pollfd readable{fd_, POLLIN, 0};
            const timespec timeout = TimeUntilWake(Clock::now());
            const int ready =
                ppoll(&readable, 1, timeout.tv_sec < 0 ? nullptr : &timeout, &waitMask);
            if (ready < 0 && errno == EINTR) {
                return 0;  // SIGINT or SIGTERM
            }
            if (ready < 0) {
                std::perror("unitsim: poll");
                return quernet::EXIT_FAILED;
            }
            if (ready > 0) {
                ReceiveAll();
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
            JsonLine line;
            line.Text("event", sent ? "reply" : "reply-failed")
                .Text("unit", next.reply.unitId)
                .Number("interface", next.reply.interface)
                .Text("to", AddressText(next.to))
                .Text("bytes", bytes);
            if (!sent) {
                line.Text("error", std::strerror(sent.Error()));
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

    /// How long to wait for datagrams before there is something to send or a restart ends;
    /// a negative time means no limit.
    timespec TimeUntilWake(Clock::time_point now) const {
        std::optional<Clock::time_point> wake = sim_.NextRestartEnd();
        if (!pending_.empty()) {
            const Clock::time_point send = std::max(pending_.top().due, linkFree_);
            wake = wake ? std::min(*wake, send) : send;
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
    LogWriter log_;
    quernet::sim::Simulator sim_;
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
    Runner runner(*options, socket.Value().Fd());
    return runner.Run(waitMask);
}
