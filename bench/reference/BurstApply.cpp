/*
 * Splits the targets into rounds, sends the commands of a round without a pause between them,
 * waits out the countdown, then alternates finds and checks until nothing is pending, the deadline
 * has passed or the network fails. Changes, targets and outcomes run in parallel: changes[i] goes
 * to targets[i] and is reported in outcomes[i], so rounds and the pending list carry indices only.
 */
#include "BurstApply.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "ConfigCommand.h"
#include "Delivery.h"
#include "Discover.h"

namespace quernet::bench {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// A target's round is the number of earlier targets with the same id key: units A, B, A give the
// rounds {0, 1} and {2}. A unit's commands therefore keep their order.
std::vector<std::vector<std::size_t>> Rounds(std::span<const cli::FoundUnit* const> targets) {
    std::vector<std::vector<std::size_t>> rounds;
    std::map<std::string, std::size_t> commandsTo;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const std::size_t round = commandsTo[cli::IdKey(targets[i]->Fields().id)]++;
        rounds.resize(std::max(rounds.size(), round + 1));
        rounds[round].push_back(i);
    }
    return rounds;
}

void Countdown(cli::Session& session, int ticks) {
    for (int left = ticks; left > 0; --left) {
        session.sockets.WaitReadable({}, milliseconds(COUNTDOWN_TICK_MS));
    }
}

}  // namespace

BurstDelivery BurstSendAndVerify(cli::Session& session, std::span<const cli::Change> changes,
                                 std::span<const cli::FoundUnit* const> targets,
                                 std::size_t answering, milliseconds verifyTimeout) {
    BurstDelivery delivery;
    delivery.outcomes.resize(changes.size());
    std::vector<std::size_t> pending;
    int roundTicks = 0;
    for (const std::vector<std::size_t>& round : Rounds(targets)) {
        // Waits out the round before this one; the exchange clears the maximum, so the first round
        // waits for nothing.
        Countdown(session, std::exchange(roundTicks, 0));
        for (const std::size_t i : round) {
            const ConfigCommand command = cli::CommandFor(changes[i], *targets[i]);
            const SendResult result = SendConfigCommand(session.sockets, session.reporter, command);
            if (result == SendResult::Failed) {
                delivery.networkFailed = true;
                break;
            }
            // A refused id never becomes pending: its outcome stays unsent and the finds do not
            // wait for it.
            if (result == SendResult::IdRefused) {
                continue;
            }
            delivery.outcomes[i].sent = true;
            pending.push_back(i);
            roundTicks = std::max(roundTicks, CountdownTicks(targets[i]->Fields().idx));
        }
        if (delivery.networkFailed) {
            break;
        }
    }
    if (pending.empty()) {
        return delivery;
    }

    Countdown(session, roundTicks);
    Sockets& sockets = session.sockets;
    // The deadline is set after the last countdown, which thus takes nothing from the verify
    // timeout.
    const microseconds deadline = sockets.Now() + verifyTimeout;
    const microseconds window = milliseconds(FIND_PASSES * FIND_PASS_MS);
    for (bool first = true; first || (!pending.empty() && sockets.Now() < deadline);
         first = false) {
        const microseconds start = sockets.Now();
        FindOptions options;
        options.expect = answering;
        const cli::Discovery discovery = cli::Discover(session, options);
        if (discovery.result == FindResult::Failed) {
            delivery.networkFailed = true;
            break;
        }
        const cli::UnitIndex index(discovery.units);
        // A unit that was seen without the change keeps its latest verdict but stays pending, so
        // that verdict remains if time runs out.
        std::erase_if(pending, [&](std::size_t i) {
            cli::Verification verification = index.Verify(changes[i]);
            if (verification.verdict == cli::Verdict::NotSeen) {
                return false;
            }
            delivery.outcomes[i].verification = std::move(verification);
            return delivery.outcomes[i].verification.verdict == cli::Verdict::Verified;
        });
        // A find that ended early is padded to a full window, but not past the deadline.
        const microseconds rest = std::min(start + window, deadline) - sockets.Now();
        if (!pending.empty() && rest > microseconds(0)) {
            sockets.WaitReadable({}, rest);
        }
    }
    return delivery;
}

}  // namespace quernet::bench
