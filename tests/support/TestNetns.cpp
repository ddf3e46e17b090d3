#include "TestNetns.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "ErrorOr.h"
#include "NetnsGuard.h"
#include "RunProgram.h"
#include "UdpSocket.h"

namespace quernet::test {
namespace {

std::string& EnterFailure() {
    static std::string failure = "the test's main() did not enter a network namespace";
    return failure;
}

std::string Why(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    file.close();
    return static_cast<bool>(file);
}

/// Makes this user root in the user namespace just entered, as the kernel asks before setgid.
std::string MapUserToRoot(uid_t uid, gid_t gid) {
    if (!WriteFile("/proc/self/setgroups", "deny") ||
        !WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        return Why("mapping the user into the new user namespace");
    }
    return "";
}

/// The flags of interface `name` of the calling thread's namespace, or the error number of the
/// first call that failed.
ErrorOr<short> InterfaceFlags(const std::string& name, short raise = 0) {
    auto s = UdpSocket::Open({});
    if (!s) {
        return SystemError{s.Error()};
    }
    ifreq request{};
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    if (ioctl(s.Value().Fd(), SIOCGIFFLAGS, &request) != 0) {
        return SystemError{errno};
    }
    if (raise != 0) {
        request.ifr_flags = static_cast<short>(request.ifr_flags | raise);
        if (ioctl(s.Value().Fd(), SIOCSIFFLAGS, &request) != 0) {
            return SystemError{errno};
        }
    }
    return request.ifr_flags;
}

/// Loopback starts down in a new namespace.
std::string LoopbackUp() {
    const auto up = InterfaceFlags("lo", IFF_UP);
    return up ? "" : std::string("bringing loopback up: ") + std::strerror(up.Error());
}

/// Whether interface `name` of the calling thread's namespace passes packets yet.
bool IsRunning(const std::string& name) {
    const auto flags = InterfaceFlags(name);
    return flags && (flags.Value() & IFF_RUNNING) != 0;
}

/// The kernel brings a link that was set up into service later, rate-limited to about once a
/// second when several links change at once; until then it drops what is sent on it.
bool WaitUntilRunning(const std::string& name) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!IsRunning(name)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

int OpenThreadNetns(int flags) {
    return open("/proc/thread-self/ns/net", O_RDONLY | flags);
}

}  // namespace

std::string EnterPrivateNetns() {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    std::string& failure = EnterFailure();
    if (unshare(CLONE_NEWNET) != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
            return failure = Why("no network namespace could be made (unshare)");
        }
        if (failure = MapUserToRoot(uid, gid); !failure.empty()) {
            return failure;
        }
    }
    return failure = LoopbackUp();
}

std::string SkipReason() {
    if (InPrivateNetworkNamespace()) {
        return "";
    }
    // Entered, but process 1's namespace could not be read to prove it is another one.
    return EnterFailure().empty()
               ? "this process's network namespace cannot be told from the machine's own"
               : EnterFailure();
}

bool Ip(const std::vector<std::string>& args) {
    if (!InPrivateNetworkNamespace()) {
        return false;
    }
    std::vector<std::string> argv{"ip"};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProgramRun run = RunProgram(argv);
    std::cerr << run.err;
    return run.started && run.status == 0;
}

PeerNetns::ThreadInNetns::ThreadInNetns(int there, int home) : home_(home) {
    if (setns(there, CLONE_NEWNET) != 0) {
        throw std::runtime_error(Why("entering the peer namespace"));
    }
}

PeerNetns::ThreadInNetns::~ThreadInNetns() {
    // Staying in the peer would leave the rest of the test in the wrong namespace.
    if (setns(home_, CLONE_NEWNET) != 0) {
        std::abort();
    }
}

PeerNetns::PeerNetns(int home, int peer, std::string local)
    : home_(home), peer_(peer), local_(std::move(local)) {}

PeerNetns::~PeerNetns() {
    Ip({"link", "del", local_});
    close(peer_);
    close(home_);
}

std::unique_ptr<PeerNetns> PeerNetns::Create(const std::string& local, const std::string& localCidr,
                                             const std::string& remote,
                                             const std::string& remoteCidr) {
    if (!InPrivateNetworkNamespace()) {
        return nullptr;
    }
    const int home = OpenThreadNetns(O_CLOEXEC);
    if (home < 0) {
        return nullptr;
    }
    if (unshare(CLONE_NEWNET) != 0) {
        close(home);
        return nullptr;
    }
    // Inherited by `ip`, which is given the new namespace as /proc/self/fd/<peer>.
    const int peer = OpenThreadNetns(0);
    const bool loopback = LoopbackUp().empty();
    if (setns(home, CLONE_NEWNET) != 0) {
        std::abort();
    }
    if (peer < 0) {
        close(home);
        return nullptr;
    }
    std::unique_ptr<PeerNetns> netns(new PeerNetns(home, peer, local));
    const bool linked = Ip({"link", "add", local, "type", "veth", "peer", "name", remote, "netns",
                            "/proc/self/fd/" + std::to_string(peer)});
    const bool closedOnExec = fcntl(peer, F_SETFD, FD_CLOEXEC) == 0;
    const bool ready = closedOnExec && loopback && linked &&
                       Ip({"addr", "add", localCidr, "dev", local}) &&
                       Ip({"link", "set", local, "up"}) && netns->Run([&] {
                           return Ip({"addr", "add", remoteCidr, "dev", remote}) &&
                                  Ip({"link", "set", remote, "up"}) && WaitUntilRunning(remote);
                       }) &&
                       WaitUntilRunning(local);
    return ready ? std::move(netns) : nullptr;
}

}  // namespace quernet::test
