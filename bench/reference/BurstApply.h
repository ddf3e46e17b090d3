#pragma once
// apply as it was before it converged: the plan's commands sent to every unit at once, as fast
// as the sockets take them, then the countdown and finds until every change shows or the verify
// timeout has passed. Nothing is sent again, and a line already in force is sent all the same.

#include <chrono>
#include <cstddef>
#include <span>
#include <vector>

#include "Change.h"
#include "FoundUnit.h"
#include "Session.h"
#include "UnitIndex.h"

namespace quernet::bench {

struct BurstOutcome {
    bool sent = false;
    cli::Verification verification;
};

struct BurstDelivery {
    std::vector<BurstOutcome> outcomes;  // one per change, in order
    bool networkFailed = false;
};

/// Sends each change to its target, in rounds that give each unit one command and wait for the
/// longest countdown of the round; then finds until every change shows or `verifyTimeout` has
/// passed. A later find ends as soon as `answering` unit interfaces have answered.
BurstDelivery BurstSendAndVerify(cli::Session& session, std::span<const cli::Change> changes,
                                 std::span<const cli::FoundUnit* const> targets,
                                 std::size_t answering, std::chrono::milliseconds verifyTimeout);

}  // namespace quernet::bench
