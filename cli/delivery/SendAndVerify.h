#pragma once
// The send-and-verify engine of set and apply: each change's command goes out, the units get
// the window's countdown, then finds show whether each unit reports what was sent.

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "Change.h"
#include "ConfigCommand.h"
#include "FoundUnit.h"
#include "Session.h"
#include "UnitIndex.h"

namespace quernet::cli {

/// What became of one change.
struct ChangeOutcome {
    bool sent = false;
    Verification verification;
};

struct Delivery {
    std::vector<ChangeOutcome> outcomes;  // one per change, in order
    bool networkFailed = false;           // not every command went out, or a find failed
};

/// The command for a change to `target`: its ID as the unit sent it, its Idx.
ConfigCommand CommandFor(const Change& change, const FoundUnit& target);

/// Sends each change to its target, in rounds that give each unit one command and wait for the
/// longest countdown of the round; then, with a verify timeout, finds until every change shows
/// or the timeout has passed. A later find ends as soon as `answering` unit interfaces (as many
/// as the first find saw) have answered.
Delivery SendAndVerify(Session& session, std::span<const Change> changes,
                       std::span<const FoundUnit* const> targets, std::size_t answering,
                       std::optional<std::chrono::milliseconds> verifyTimeout);

}  // namespace quernet::cli
