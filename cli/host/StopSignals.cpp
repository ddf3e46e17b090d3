#include "StopSignals.h"

#include <unistd.h>

#include <csignal>

namespace quernet::cli {
namespace {

volatile std::sig_atomic_t stops = 0;

extern "C" void OnStopSignal(int signal) {
    if (stops != 0) {
        _exit(128 + signal);
    }
    stops = 1;
}

bool CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // The rounds look at the flag between waits of at most a pass, so nothing needs
    // interrupting: a wait that a signal cuts short goes on to its end.
    return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

}  // namespace

bool StopSignalled() {
    [[maybe_unused]] static const bool caught = CatchStopSignals();
    return stops != 0;
}

}  // namespace quernet::cli
