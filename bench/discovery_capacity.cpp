// discovery_capacity: one real discovery run (FindUnits on PosixSockets) against simulated units,
// printing how many units answered, how many were listed and what the run cost in CPU time.
// Runs inside a simulated LAN (tools/netlab/netlab) whose unitsim logs to --unitsim-log.

#include <grp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "Discovery.h"
#include "NetnsGuard.h"
#include "PosixSockets.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNotPrivate = 3;
constexpr uid_t kNobody = 65534;

struct Options {
    long expect = 0;
    std::string unitsimLog;
    std::string pacing = "none";
    bool requireAll = false;
};

const char* const kUsage =
    "Usage: discovery_capacity --expect N [--unitsim-log FILE] [--pacing TEXT] [--require-all]\n"
    "Runs one discovery run against N simulated units inside a simulated LAN and prints one\n"
    "line: units answered (reply events in the unitsim log), units listed, CPU and wall time.\n"
    "As root it first drops to the user nobody, so no root-only socket option takes effect.\n"
    "--unitsim-log defaults to $NETLAB_LOG.\n"
    "--require-all: exit 1 unless every one of the N units answered and was listed.\n";

bool ParseArgs(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--require-all") {
            options.requireAll = true;
            continue;
        }
        if (i + 1 >= argc) {
            return false;
        }
        const std::string value = argv[++i];
        if (option == "--expect") {
            options.expect = std::stol(value);
        } else if (option == "--unitsim-log") {
            options.unitsimLog = value;
        } else if (option == "--pacing") {
            options.pacing = value;
        } else {
            return false;
        }
    }
    return options.expect > 0 && !options.unitsimLog.empty();
}

/// Counts what the run showed the user instead of showing it.
class CountingObserver final : public quernet::NetObserver {
  public:
    int problems = 0;
    int steps = 0;

    void ShowProblem(quernet::NetProblem) override { ++problems; }
    void ShowBindFailed(unsigned) override { ++problems; }
    void InterfaceRefused(const quernet::RefusedInterface&) override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void ShowFindProgress(int, int, int) override {}
    void StepFindProgress() override { ++steps; }
    void HideFindProgress() override {}
};

/// Whether this process's user namespace is the machine's own, which maps every id to itself.
bool InInitialUserNamespace() {
    std::ifstream map("/proc/self/uid_map");
    unsigned long inside = 1;
    unsigned long outside = 1;
    unsigned long count = 0;
    map >> inside >> outside >> count;
    return inside == 0 && outside == 0 && count == 4294967295UL;
}

/// As the machine's root, becomes the user nobody: an ordinary user's program cannot raise its
/// receive buffer past net.core.rmem_max, and the figures must hold for one. Root of a private
/// user namespace is an ordinary user of the machine already.
bool DropRoot() {
    if (geteuid() != 0 || !InInitialUserNamespace()) {
        return true;
    }
    return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0 &&
           setuid(0) != 0;
}

/// The receive buffer the kernel grants a socket made the way the program makes its endpoints.
int GrantedReceiveBuffer(quernet::Sockets& sockets) {
    const quernet::SocketHandle s = sockets.Socket();
    int bytes = 0;
    socklen_t length = sizeof bytes;
    getsockopt(s, SOL_SOCKET, SO_RCVBUF, &bytes, &length);
    sockets.Close(s);
    return bytes;
}

long CountReplyEvents(std::istream& log) {
    long replies = 0;
    for (std::string line; std::getline(log, line);) {
        replies += line.find("\"event\":\"reply\"") != std::string::npos ? 1 : 0;
    }
    return replies;
}

double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const char* netlabLog = std::getenv("NETLAB_LOG")) {
        options.unitsimLog = netlabLog;
    }
    if (!ParseArgs(argc, argv, options)) {
        std::cerr << kUsage;
        return kExitUsage;
    }
    if (!quernet::InPrivateNetworkNamespace()) {
        std::cerr << quernet::NetnsRefusal("discovery_capacity");
        return kExitNotPrivate;
    }
    // Opened while still root: the simulated LAN may keep its logs where nobody cannot read.
    std::ifstream unitsimLog(options.unitsimLog);
    if (!unitsimLog) {
        std::cerr << "discovery_capacity: cannot read " << options.unitsimLog << '\n';
        return kExitFailed;
    }
    if (!DropRoot()) {
        std::perror("discovery_capacity: cannot drop root");
        return kExitFailed;
    }

    quernet::PosixSockets sockets;
    const int receiveBuffer = GrantedReceiveBuffer(sockets);
    CountingObserver observer;
    quernet::UnitList found;
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = CpuMs();
    const quernet::FindResult result = quernet::FindUnits(sockets, observer, found);
    const double cpuMs = CpuMs() - cpuStart;
    const auto wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - wallStart);
    const long answered = CountReplyEvents(unitsimLog);
    const auto listed = static_cast<long>(found.size());

    std::printf(
        "N=%-5ld pacing=%-9s answered=%-5ld listed=%-5ld cpu_ms=%8.1f wall_ms=%5lld "
        "result=%d rcvbuf=%d\n",
        options.expect, options.pacing.c_str(), answered, listed, cpuMs,
        static_cast<long long>(wallMs.count()), static_cast<int>(result), receiveBuffer);
    if (result == quernet::FindResult::Failed) {
        return kExitFailed;
    }
    if (options.requireAll && (answered != options.expect || listed != options.expect)) {
        return kExitFailed;
    }
    return 0;
}
