#include "NetnsGuard.h"

#include <fcntl.h>
#include <linux/nsfs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>

namespace quernet {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

/// Whether this process's user namespace is the machine's own, the only one that maps every id
/// to itself. Unreadable counts as the machine's own.
bool InInitialUserNamespace() {
    std::ifstream map("/proc/self/uid_map");
    unsigned long inside = 0;
    unsigned long outside = 0;
    unsigned long count = 0;
    if (!(map >> inside >> outside >> count)) {
        return true;
    }
    return inside == 0 && outside == 0 && count == 4294967295UL;
}

/// Whether this process's network namespace belongs to its own user namespace and that one is
/// not the machine's: the machine's network namespace belongs to the machine's user namespace.
bool NetworkNamespaceOwnedByPrivateUserNamespace() {
    const int net = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (net < 0) {
        return false;
    }
    const int owner = ioctl(net, NS_GET_USERNS);
    close(net);
    if (owner < 0) {
        return false;
    }
    struct stat ownerStat {};
    struct stat ownStat {};
    const bool known = fstat(owner, &ownerStat) == 0 && stat("/proc/self/ns/user", &ownStat) == 0;
    close(owner);
    return known && SameFile(ownerStat, ownStat) && !InInitialUserNamespace();
}

/// The network namespace of process 2 when that is a kernel thread: kernel threads live in the
/// machine's own network namespace.
bool KernelThreadNamespace(struct stat& init) {
    constexpr unsigned long KERNEL_THREAD_FLAG = 0x00200000;  // PF_KTHREAD
    std::ifstream statFile("/proc/2/stat");
    std::string text((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const std::size_t afterName = text.rfind(')');
    if (afterName == std::string::npos) {
        return false;
    }
    std::istringstream fields(text.substr(afterName + 1));
    std::string skipped;
    unsigned long flags = 0;
    for (int i = 0; i < 6; ++i) {
        fields >> skipped;
    }
    return (fields >> flags) && (flags & KERNEL_THREAD_FLAG) != 0 &&
           stat("/proc/2/ns/net", &init) == 0;
}

/// Whether `ip netns add` made the namespace: every name under /run/netns is one made that way.
bool NamedByIpNetns(const struct stat& own) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/run/netns", error)) {
        struct stat named {};
        if (stat(entry.path().c_str(), &named) == 0 && SameFile(named, own)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool InPrivateNetworkNamespace() {
    struct stat own {};
    struct stat init {};
    if (stat("/proc/self/ns/net", &own) != 0) {
        return false;
    }
    if (stat("/proc/1/ns/net", &init) == 0 || KernelThreadNamespace(init)) {
        return !SameFile(own, init);
    }
    // The machine's namespace is out of sight (inside a user namespace, or kept from us): then
    // only a namespace that is provably someone's own counts; anything else is refused.
    return NetworkNamespaceOwnedByPrivateUserNamespace() || NamedByIpNetns(own);
}

std::string NetnsRefusal(const std::string& program) {
    return program +
           ": refusing to run in the machine's own network namespace; start it inside a "
           "simulated LAN (tools/netlab/netlab) or another network namespace made for it.\n";
}

}  // namespace quernet
