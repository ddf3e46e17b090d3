// endpoint_cost: what the endpoints of a network operation cost, on the computer of a simulated
// LAN with as many addresses as bench/run-endpoint-cost gives it: opening the endpoint set (a
// socket, a bind and a probe each) and closing it again; one read of every endpoint with nothing
// waiting, as each pass of a run makes; a 1 ms pause that watches every endpoint; and the
// receive buffer the kernel grants each endpoint, which bounds what may wait for the program.

#include <sys/socket.h>

#include <cstdio>
#include <iostream>
#include <vector>

#include "BenchClock.h"
#include "EndpointSet.h"
#include "ExitCodes.h"
#include "NetnsGuard.h"
#include "PosixCalls.h"
#include "PosixSockets.h"
#include "UnitProtocol.h"

namespace {

using quernet::bench::Clock;
using quernet::bench::Median;
using quernet::bench::MillisecondsSince;

constexpr int RUNS = 9;
constexpr int DRAINS = 200;

/// Keeps the problems an operation would show, so that a figure taken over a failure is not
/// printed as one.
class ProblemCounter final : public quernet::NetObserver {
  public:
    int problems = 0;

    void ShowProblem(quernet::NetProblem) override { ++problems; }
    void ShowBindFailed(unsigned) override { ++problems; }
    void InterfaceRefused(const quernet::RefusedInterface&) override { ++problems; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void ShowFindProgress(int, int, int) override {}
    void StepFindProgress() override {}
    void HideFindProgress() override {}
};

/// Reads every endpoint until nothing waits; how many reads found nothing.
int DrainAll(quernet::Sockets& sockets, std::span<const quernet::SocketHandle> endpoints) {
    std::array<char, quernet::MAX_REPLY_LEN> buffer{};
    int empty = 0;
    for (const quernet::SocketHandle s : endpoints) {
        quernet::Ipv4Address from = 0;
        while (sockets.RecvFrom(s, buffer, from) >= 0) {
        }
        empty += sockets.LastError() == quernet::SOCKET_WOULD_BLOCK ? 1 : 0;
    }
    return empty;
}

}  // namespace

int main() {
    if (!quernet::InPrivateNetworkNamespace()) {
        std::cerr << quernet::NetnsRefusal("endpoint_cost");
        return quernet::EXIT_NO_NAMESPACE;
    }
    quernet::PosixSockets sockets;
    ProblemCounter observer;

    std::vector<double> openMs;
    for (int run = 0; run < RUNS; ++run) {
        const Clock::time_point start = Clock::now();
        quernet::EndpointSet endpoints(sockets, observer);
        if (endpoints.Open(quernet::PROBE) != quernet::EndpointSet::Opening::Open) {
            ++observer.problems;
        }
        endpoints.Close();
        openMs.push_back(MillisecondsSince(start));
    }

    quernet::EndpointSet endpoints(sockets, observer);
    if (endpoints.Open(quernet::PROBE) != quernet::EndpointSet::Opening::Open) {
        ++observer.problems;
    }
    const auto open = endpoints.Endpoints();
    // The unit's replies to the probes are read first, so that every read below finds nothing.
    DrainAll(sockets, open);
    const Clock::time_point drainStart = Clock::now();
    int empty = 0;
    for (int drain = 0; drain < DRAINS; ++drain) {
        empty += DrainAll(sockets, open);
    }
    const double drainUs = MillisecondsSince(drainStart) * 1000 / DRAINS;

    std::vector<double> pauseMs;
    for (int run = 0; run < RUNS; ++run) {
        const Clock::time_point start = Clock::now();
        (void)sockets.WaitReadable(open, std::chrono::milliseconds{1});
        pauseMs.push_back(MillisecondsSince(start));
    }
    const auto buffer = quernet::posix::IntOption(open.front(), SOL_SOCKET, SO_RCVBUF);

    if (observer.problems > 0 || empty != DRAINS * static_cast<int>(open.size()) || !buffer) {
        std::cerr << "endpoint_cost: the endpoints did not open and read as expected\n";
        return quernet::EXIT_FAILED;
    }
    std::printf(
        "addresses=%-4zu open_probe_close_ms=%7.2f empty_pass_us=%7.1f pause_1ms_ms=%5.2f "
        "rcvbuf_kib=%5d rcvbuf_total_mib=%6.1f\n",
        open.size(), Median(openMs), drainUs, Median(pauseMs), buffer.Value() / 1024,
        static_cast<double>(buffer.Value()) * static_cast<double>(open.size()) / (1024 * 1024));
    return 0;
}
