/*
 * Brings units to their planned configuration in rounds of sending, waiting and finding, while the
 * RetryBook tells which lines are still due. Run splits the due lines into waves, SendWave paces
 * each wave's commands, Countdown waits the units' restarts out, and Verify enters what a find
 * shows into the book, from which the next round is drawn. A line is one index into changes_,
 * targets_ and book_, so these must agree in size and order. A network failure ends the run at
 * once.
 */
#include "Delivery.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "TargetedFind.h"
#include "UnitIndex.h"

namespace quernet::cli {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

/// The lines of `due` in waves, each unit at most once per wave: a unit restarts after a
/// command and hears nothing more until its countdown has passed, so a unit with both
/// interfaces due gets its second command in the next wave.
std::vector<std::vector<std::size_t>> Waves(std::span<const std::size_t> due,
                                            std::span<const FoundUnit* const> targets) {
    std::vector<std::vector<std::size_t>> waves;
    std::unordered_map<std::string, std::size_t> commandsTo;
    for (const std::size_t line : due) {
        // The count before this command is the line's wave. For due lines A1, B1, A2 of units A
        // and B the waves are 0, 0 and 1, which gives {A1, B1} and {A2}. Each due line must have a
        // target.
        const std::size_t wave = commandsTo[IdKey(targets[line]->Fields().id)]++;
        // Grows by one wave at most, as a unit gets to wave n only after a line in wave n - 1; so
        // no wave is empty.
        waves.resize(std::max(waves.size(), wave + 1));
        waves[wave].push_back(line);
    }
    return waves;
}

/// The interfaces the units of `wave` were heard on, each once.
std::vector<std::string> HeardVia(std::span<const std::size_t> wave,
                                  std::span<const FoundUnit* const> targets) {
    std::vector<std::string> via;
    for (const std::size_t line : wave) {
        if (std::find(via.begin(), via.end(), targets[line]->via) == via.end()) {
            via.push_back(targets[line]->via);
        }
    }
    return via;
}

}  // namespace

ConfigCommand CommandFor(const Change& change, const FoundUnit& target) {
    return CommandFor(change, target.Fields());
}

ConfigCommand CommandFor(const Change& change, const UnitFields& fields) {
    // Only the first character of the Idx goes into the command, and '\0' stands for an empty one.
    return ConfigCommand{fields.id,
                         change.dhcp ? 1 : 0,
                         change.addresses.ip,
                         change.addresses.netmask,
                         change.addresses.gateway,
                         fields.idx.empty() ? '\0' : fields.idx.front()};
}

Delivery::Delivery(Session& session, std::span<const Change> changes,
                   std::span<const FoundUnit* const> targets, const DeliveryOptions& options)
    : session_(session),
      changes_(changes),
      targets_(targets),
      options_(options),
      book_(changes.size(), options.attempts) {
    for (std::size_t line = 0; line < changes.size(); ++line) {
        // A line without a target is never entered as surveyed, so it must not come up as due:
        // sending reads the target unchecked.
        if (targets[line] != nullptr) {
            book_.Surveyed(line, *targets[line],
                           ReportsPlanned(changes[line], targets[line]->Fields()));
        }
    }
}

Delivery::Ending Delivery::Run() {
    for (int attempt = 1; attempt <= options_.attempts; ++attempt) {
        // Asked anew for each attempt, since the Verify before it has changed where the lines
        // stand.
        const std::vector<std::size_t> due = book_.Due();
        if (due.empty()) {
            break;
        }
        int ticks = 0;
        for (const std::vector<std::size_t>& wave : Waves(due, targets_)) {
            // Waits for the wave before, and not at all ahead of the first. The last wave's ticks
            // are still in `ticks` after the loop, for the wait ahead of the find.
            Countdown(std::exchange(ticks, 0));
            const std::optional<int> waveTicks = SendWave(wave, attempt);
            if (!waveTicks) {
                return Ending::NetworkFailed;
            }
            ticks = *waveTicks;
        }
        // With no find there is nothing to tell which lines need a second command, so one attempt
        // is all, whatever options_.attempts says.
        if (!options_.verifyTimeout) {
            return Ending::Done;
        }
        Countdown(ticks);
        if (!Verify(due)) {
            return Ending::NetworkFailed;
        }
    }
    // Gets here without a timeout only when no attempt was made, as when nothing was due; the
    // dereference below relies on this check.
    if (!options_.verifyTimeout) {
        return Ending::Done;
    }
    Sockets& sockets = session_.sockets;
    const microseconds deadline = sockets.Now() + *options_.verifyTimeout;
    // The clock is read between finds only, so the last find may run past the deadline. Each round
    // asks just for the units still unseen.
    for (std::vector<std::size_t> unseen = book_.Unseen();
         !unseen.empty() && sockets.Now() < deadline; unseen = book_.Unseen()) {
        if (!Verify(unseen)) {
            return Ending::NetworkFailed;
        }
    }
    return Ending::Done;
}

std::optional<int> Delivery::SendWave(std::span<const std::size_t> wave, int attempt) {
    EndpointSet endpoints(session_.sockets, session_.reporter);
    const std::vector<std::string> via = HeardVia(wave, targets_);
    // An empty pace_ is how SendCommand knows that this wave's endpoints are not open yet, so it
    // must be reset along with each new EndpointSet.
    pace_.reset();
    int ticks = 0;
    std::size_t done = 0;
    for (const std::size_t line : wave) {
        const UnitFields fields = targets_[line]->Fields();
        // value() throws when no command text can be built; the constructor's demand on the
        // targets' IDs is what rules that out.
        if (!SendCommand(endpoints, via,
                         BuildCommandText(CommandFor(changes_[line], fields)).value())) {
            session_.progress.Clear();
            return std::nullopt;
        }
        // Entered only after the command went out, so a line whose sending failed keeps its state.
        book_.Sent(line);
        // One wait serves the whole wave, so the longest counts: units of 3 and 5 ticks make it 5.
        ticks = std::max(ticks, CountdownTicks(fields.idx));
        session_.progress.Applying(attempt, ++done, wave.size());
    }
    session_.progress.Clear();
    endpoints.Close();
    endpoints.ShowRefusal();
    return ticks;
}

bool Delivery::SendCommand(EndpointSet& endpoints, std::span<const std::string> via,
                           const std::string& command) {
    if (pace_) {
        pace_->Wait();
        if (endpoints.Send(command) == EndpointSet::Sending::Sent) {
            return true;
        }
        endpoints.ShowRefusal();
        return false;
    }
    switch (endpoints.Open(command, via)) {
        // The pace depends on how many endpoints did open, so it can only start now. Open has sent
        // this command already, and Send is for the later ones.
        case EndpointSet::Opening::Open:
            StartPace(endpoints.Endpoints().size());
            pace_->Wait();  // the first command's slot, taken at once
            return true;
        case EndpointSet::Opening::FirstSocketFailed:  // its box has been shown
            return false;
        case EndpointSet::Opening::QueryFailed:
            session_.reporter.ShowProblem(NetProblem::TcpIp);
            return false;
        case EndpointSet::Opening::AllRefused:
            endpoints.ShowRefusal();
            return false;
    }
    return false;
}

bool Delivery::Verify(std::span<const std::size_t> lines) {
    std::vector<const Change*> changes;
    changes.reserve(lines.size());
    for (const std::size_t line : lines) {
        changes.push_back(&changes_[line]);
    }
    const Discovery discovery = TargetedFind(session_, changes);
    // Leaves before the book is touched: a failed find says nothing about the units.
    if (discovery.result == FindResult::Failed) {
        return false;
    }
    const UnitIndex index(discovery.units);
    for (const std::size_t line : lines) {
        book_.Heard(line, index.Verify(changes_[line]));
    }
    return true;
}

void Delivery::Countdown(int ticks) {
    const milliseconds tick(COUNTDOWN_TICK_MS);
    // Shows the time left before each tick: 3 ticks show three, two and one tick's length. Waiting
    // on no sockets is a plain sleep.
    for (int left = ticks; left > 0; --left) {
        session_.progress.Waiting(left * tick);
        session_.sockets.WaitReadable({}, tick);
    }
    session_.progress.Clear();
}

void Delivery::StartPace(std::size_t interfaces) {
    // Each unit hears every command once from each interface: they share what it can take.
    const auto shares = static_cast<double>(std::max<std::size_t>(interfaces, 1));
    // With 2 interfaces the default is 1000 / 2 = 500 commands a second in bursts of 4 / 2 = 2.
    // With 8 it is 125, and the burst of 0.5 is cut to 0 and raised to 1. A rate from the options
    // replaces the first figure, but the burst is still shared out.
    pace_.emplace(session_.sockets,
                  options_.rate > 0 ? options_.rate : DEFAULT_HEARD_PER_SECOND / shares,
                  std::max(1, static_cast<int>(BURST_HEARD / shares)));
}

}  // namespace quernet::cli
