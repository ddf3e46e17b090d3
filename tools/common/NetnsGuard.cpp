#include "NetnsGuard.h"

#include <sys/stat.h>

namespace quernet {

bool InPrivateNetworkNamespace() {
    struct stat own {};
    struct stat init {};
    // If process 1's namespace cannot be read we cannot prove we are elsewhere: refuse.
    if (stat("/proc/self/ns/net", &own) != 0 || stat("/proc/1/ns/net", &init) != 0) {
        return false;
    }
    return own.st_ino != init.st_ino || own.st_dev != init.st_dev;
}

std::string NetnsRefusal(const std::string& program) {
    return program +
           ": refusing to run in the machine's own network namespace; start it inside a "
           "simulated LAN (tools/netlab/netlab) or another network namespace made for it.\n";
}

}  // namespace quernet
