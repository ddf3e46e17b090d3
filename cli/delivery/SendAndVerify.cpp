/*
 * Sends configuration commands to units in rounds, waits while the units restart, and then runs
 * finds until the changes show or time runs out. SendAndVerify keeps the indices of sent changes
 * in `pending`; a find that shows a change as planned takes its index out. Changes, targets and
 * outcomes are parallel lists, so index i means the same change in each of them. A failed network
 * ends the sending or the finds, and the outcomes gathered so far are still returned.
 */
#include "SendAndVerify.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <utility>

#include "Discover.h"
#include "ShownText.h"

namespace quernet::cli {

using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

/// The changes in rounds, each unit at most once per round: a unit restarts after a command and
/// hears nothing more until its countdown has passed, so a unit with both interfaces in a plan
/// gets its second command in the next round.
std::vector<std::vector<std::size_t>> Rounds(std::span<const FoundUnit* const> targets) {
    // For the targets A, B, A the counts give rounds 0, 0 and 1, so the result is {0, 1} and {2}:
    // indices into the targets, in their order.
    std::vector<std::vector<std::size_t>> rounds;
    std::map<std::string, std::size_t> commandsTo;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const std::size_t round = commandsTo[IdKey(targets[i]->Fields().id)]++;
        rounds.resize(std::max(rounds.size(), round + 1));
        rounds[round].push_back(i);
    }
    return rounds;
}

/// Waits as the window's countdown would, `ticks` ticks long.
void Countdown(Session& session, int ticks) {
    const milliseconds tick(COUNTDOWN_TICK_MS);
    for (int left = ticks; left > 0; --left) {
        session.progress.Waiting(left * tick);
        session.sockets.WaitReadable({}, tick);
    }
    session.progress.Clear();
}

}  // namespace

ConfigCommand CommandFor(const Change& change, const FoundUnit& target) {
    const UnitFields fields = target.Fields();
    // An empty Idx becomes the NUL character, as front() may not be called on an empty string.
    return ConfigCommand{fields.id,
                         change.dhcp ? 1 : 0,
                         change.addresses.ip,
                         change.addresses.netmask,
                         change.addresses.gateway,
                         fields.idx.empty() ? '\0' : fields.idx.front()};
}

Delivery SendAndVerify(Session& session, std::span<const Change> changes,
                       std::span<const FoundUnit* const> targets, std::size_t answering,
                       std::optional<milliseconds> verifyTimeout) {
    Delivery delivery;
    delivery.outcomes.resize(changes.size());
    std::vector<std::size_t> pending;
    int roundTicks = 0;
    for (const std::vector<std::size_t>& round : Rounds(targets)) {
        // Waits for the longest countdown of the round before. The first round finds 0 here and
        // starts at once; the exchange resets the maximum, so that it covers one round alone.
        Countdown(session, std::exchange(roundTicks, 0));
        for (const std::size_t i : round) {
            const ConfigCommand command = CommandFor(changes[i], *targets[i]);
            const SendResult result = SendConfigCommand(session.sockets, session.reporter, command);
            if (result == SendResult::Failed) {
                delivery.networkFailed = true;
                // Leaves this round only; the check after the loop ends the others. What was
                // already sent is still verified below.
                break;
            }
            if (result == SendResult::IdRefused) {
                session.progress.Clear();
                session.err << PROGRAM << ": no command can carry the ID " << ShownText(command.id)
                            << ": it holds a blank or a control character\n";
                // The refused change keeps `sent` false and stays out of `pending`, while the rest
                // go on.
                continue;
            }
            delivery.outcomes[i].sent = true;
            pending.push_back(i);
            roundTicks = std::max(roundTicks, CountdownTicks(targets[i]->Fields().idx));
            session.progress.Applying(pending.size(), changes.size());
        }
        if (delivery.networkFailed) {
            break;
        }
    }
    session.progress.Clear();
    if (!verifyTimeout || pending.empty()) {
        return delivery;
    }

    Countdown(session, roundTicks);
    Sockets& sockets = session.sockets;
    const microseconds deadline = sockets.Now() + *verifyTimeout;
    const microseconds window = milliseconds(FIND_PASSES * FIND_PASS_MS);
    // The first find runs even when the timeout is 0, so a sent change is looked for at least once
    // unless the network fails.
    for (bool first = true; first || (!pending.empty() && sockets.Now() < deadline);
         first = false) {
        // A find that ends early is not repeated at once: no more probes than the window's.
        const microseconds start = sockets.Now();
        FindOptions options;
        options.expect = answering;
        const Discovery discovery = Discover(session, options);
        if (discovery.result == FindResult::Failed) {
            delivery.networkFailed = true;
            break;
        }
        const UnitIndex index(discovery.units);
        std::erase_if(pending, [&](std::size_t i) {
            Verification verification = index.Verify(changes[i]);
            if (verification.verdict == Verdict::NotSeen) {
                return false;  // what it reported before, if anything, stays its answer
            }
            delivery.outcomes[i].verification = std::move(verification);
            // A unit that reports something else is recorded but stays pending, so a later find
            // can still replace that answer with Verified.
            return delivery.outcomes[i].verification.verdict == Verdict::Verified;
        });
        // If a window were 3 s and the find ended after 1 s, this would wait 2 s more, or less
        // when the deadline comes first.
        const microseconds rest = std::min(start + window, deadline) - sockets.Now();
        if (!pending.empty() && rest > microseconds(0)) {
            sockets.WaitReadable({}, rest);
        }
    }
    return delivery;
}

}  // namespace quernet::cli
