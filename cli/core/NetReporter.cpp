/*
 * Turns the callbacks of network operations into a progress line and messages on standard error.
 * Refused interfaces are gathered as they are reported and told once a problem is shown; a general
 * message appears only when there are none new. The progress line is cleared before a message is
 * written.
 */
#include "NetReporter.h"

#include <chrono>
#include <cstring>
#include <ostream>
#include <string>

#include "Discovery.h"
#include "RefusalText.h"
#include "Session.h"

namespace quernet::cli {

// True means new refusals came in, not that anything was printed: if eth0 is refused again in a
// second find, nothing is written, yet the caller still leaves out its general message.
bool NetReporter::TellRefusals() {
    if (refusalsSeen_ == refused_.size()) {
        return false;
    }
    for (; refusalsSeen_ < refused_.size(); ++refusalsSeen_) {
        const RefusedInterface& refused = refused_[refusalsSeen_];
        if (told_.emplace(refused.interface.name, refused.interface.address).second) {
            err_ << PROGRAM << ": the network failed on " << RefusalText(refused) << '\n';
        }
    }
    return true;
}

void NetReporter::ShowProblem(NetProblem problem) {
    // No unit answering is not a failure of the network: each subcommand says what it means.
    if (problem != NetProblem::TcpIp) {
        return;
    }
    progress_.Clear();
    if (TellRefusals()) {
        return;
    }
    const int error = sockets_.LastError();
    err_ << PROGRAM << ": the network failed: a UDP socket could not be made or used"
         << (error != 0 ? std::string(" (") + std::strerror(error) + ')' : "") << '\n';
}

void NetReporter::ShowBindFailed(unsigned error) {
    progress_.Clear();
    if (TellRefusals()) {
        return;
    }
    err_ << PROGRAM << ": the network failed: bind failed with error " << error << " ("
         << std::strerror(static_cast<int>(error)) << ")\n";
}

void NetReporter::InterfaceRefused(const RefusedInterface& refused) {
    refused_.push_back(refused);
}

// Must come before the steps of each find, or time and count would run on from the one before.
void NetReporter::ShowFindProgress(int /*lower*/, int /*upper*/, int /*step*/) {
    passes_ = 0;
    answered_ = 0;
}

void NetReporter::StepFindProgress() {
    ++passes_;
    // The time is reckoned from the passes, not read from a clock: after three it is three times
    // FIND_PASS_MS.
    progress_.Finding(std::chrono::milliseconds(passes_ * FIND_PASS_MS), answered_);
}

void NetReporter::HideFindProgress() {
    progress_.Clear();
}

}  // namespace quernet::cli
