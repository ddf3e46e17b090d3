// discovery_capacity: "Find" in the main window (offscreen, real sockets) against N simulated
// units, timed from the click to the filled and painted list. Runs inside a simulated LAN
// (tools/netlab/netlab) whose unitsim logs to --unitsim-log.

#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ExitCodes.h"
#include "MessageBox.h"
#include "NetnsGuard.h"
#include "OffscreenDialog.h"
#include "PosixCalls.h"
#include "PosixSockets.h"
#include "ResourceIds.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr uid_t NOBODY = 65534;
/// unitsim is done answering once its log has been still this long.
constexpr milliseconds LOG_QUIET{1000};
constexpr milliseconds LOG_LIMIT{60000};

struct Options {
    long expect = 0;
    std::string unitsimLog;
    std::string pacing = "none";
    bool requireAll = false;
};

const char* const USAGE =
    "Usage: discovery_capacity --expect N [--unitsim-log FILE] [--pacing TEXT] [--require-all]\n"
    "Clicks \"Find\" in the main window (offscreen, on the real sockets) with N simulated units\n"
    "answering in a simulated LAN, and prints one line: the unit interfaces that answered (as\n"
    "unitsim logged them, once it has finished answering), the lines listed, the time from the\n"
    "click to the filled and painted list, the CPU time of the discovery run and of the list\n"
    "fill, the process's peak memory and the receive buffer the kernel granted.\n"
    "As root it first drops to the user nobody, so no root-only socket option takes effect.\n"
    "--unitsim-log defaults to $NETLAB_LOG.\n"
    "Exit status: 0 when the run listed units; 1 when it failed or listed none, and with\n"
    "--require-all unless every one of the N units answered and was listed; 2 bad arguments;\n"
    "3 not inside a network namespace of its own.\n";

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
    return setgroups(0, nullptr) == 0 && setgid(NOBODY) == 0 && setuid(NOBODY) == 0 &&
           setuid(0) != 0;
}

/// The receive buffer the kernel grants a socket made the way the program makes its endpoints.
int GrantedReceiveBuffer(quernet::Sockets& sockets) {
    const quernet::SocketHandle s = sockets.Socket();
    const auto bytes = quernet::posix::IntOption(s, SOL_SOCKET, SO_RCVBUF);
    sockets.Close(s);
    return bytes ? bytes.Value() : 0;
}

/// The unit interfaces that unitsim answered for, read from its log: complete lines only, and
/// only once the log has had every expected reply or has been still for LOG_QUIET, since the
/// units may still be answering when the run is over.
long AnsweredUnitInterfaces(std::ifstream& log, long expect) {
    std::set<std::string> answered;
    Clock::time_point lastGrowth = Clock::now();
    const Clock::time_point limit = lastGrowth + LOG_LIMIT;
    for (;;) {
        std::string line;
        std::streampos start = log.tellg();
        while (std::getline(log, line)) {
            if (log.eof()) {
                break;  // a line still being written: read it whole next time
            }
            if (line.find("\"event\":\"reply\"") != std::string::npos) {
                const std::size_t unit = line.find("\"unit\":");
                const std::size_t to = line.find(",\"to\":", unit);
                answered.insert(line.substr(unit, to - unit));
            }
            lastGrowth = Clock::now();
            start = log.tellg();
        }
        log.clear();
        log.seekg(start);
        const Clock::time_point now = Clock::now();
        if (static_cast<long>(answered.size()) >= expect || now - lastGrowth >= LOG_QUIET ||
            now >= limit) {
            return static_cast<long>(answered.size());
        }
        std::this_thread::sleep_for(milliseconds(50));
    }
}

double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double PeakMemoryMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

/// "Find" as OnFind runs it, with the discovery run and the list fill timed apart.
struct FindFigures {
    quernet::FindResult result = quernet::FindResult::Failed;
    double runMs = 0;
    double runCpuMs = 0;
    double fillMs = 0;
    double fillCpuMs = 0;
};

FindFigures Find(CQuernetDlg& dialog) {
    FindFigures figures;
    const Clock::time_point start = Clock::now();
    const double cpuStart = CpuMs();
    dialog.ClearSelectedUnit();
    figures.result = dialog.FindUnits();
    figures.runMs = MsSince(start);
    figures.runCpuMs = CpuMs() - cpuStart;
    const Clock::time_point fillStart = Clock::now();
    const double fillCpuStart = CpuMs();
    if (figures.result == quernet::FindResult::UnitsFound) {
        dialog.FillUnitList();
    }
    // Until the list is laid out and painted: the window answers the user again.
    QApplication::processEvents();
    figures.fillMs = MsSince(fillStart);
    figures.fillCpuMs = CpuMs() - fillCpuStart;
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const char* netlabLog = std::getenv("NETLAB_LOG")) {
        options.unitsimLog = netlabLog;
    }
    if (!ParseArgs(argc, argv, options)) {
        std::cerr << USAGE;
        return quernet::EXIT_USAGE;
    }
    if (!quernet::InPrivateNetworkNamespace()) {
        std::cerr << quernet::NetnsRefusal("discovery_capacity");
        return quernet::EXIT_NO_NAMESPACE;
    }
    // Opened while still root: the simulated LAN may keep its logs where nobody cannot read.
    std::ifstream unitsimLog(options.unitsimLog);
    if (!unitsimLog) {
        std::cerr << "discovery_capacity: cannot read " << options.unitsimLog << '\n';
        return quernet::EXIT_FAILED;
    }
    if (!DropRoot()) {
        std::perror("discovery_capacity: cannot drop root");
        return quernet::EXIT_FAILED;
    }

    quernet::bench::OffscreenDialog window(argc, argv);
    std::vector<std::string> boxes;
    SetMessageBoxFunction([&boxes](const MessageBoxRequest& box) {
        boxes.push_back(box.text);
        return IDOK;
    });
    quernet::PosixSockets sockets;
    const int receiveBuffer = GrantedReceiveBuffer(sockets);
    if (!window.Show(sockets)) {
        std::cerr << "discovery_capacity: the main window was not shown\n";
        return quernet::EXIT_FAILED;
    }
    const FindFigures figures = Find(window.Dialog());
    const long listed = window.Dialog().GetDlgItem<CListBox>(IDC_UNIT_LIST)->GetCount();
    const long answered = AnsweredUnitInterfaces(unitsimLog, options.expect);

    std::printf(
        "N=%-6ld pacing=%-10s answered=%-6ld listed=%-6ld find_to_list_ms=%6.0f (run %6.0f, "
        "fill %5.0f) cpu_ms: run %7.1f fill %6.1f peak_rss_mb=%5.0f rcvbuf=%d\n",
        options.expect, options.pacing.c_str(), answered, listed, figures.runMs + figures.fillMs,
        figures.runMs, figures.fillMs, figures.runCpuMs, figures.fillCpuMs, PeakMemoryMb(),
        receiveBuffer);
    for (const std::string& box : boxes) {
        std::printf("  box: %s\n", box.c_str());
    }
    if (figures.result != quernet::FindResult::UnitsFound || listed == 0) {
        return quernet::EXIT_FAILED;
    }
    if (options.requireAll && (answered != options.expect || listed != options.expect)) {
        return quernet::EXIT_FAILED;
    }
    return 0;
}
