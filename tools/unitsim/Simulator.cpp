/*
 * Plays a group of units behind one entry point: OnDatagram takes the bytes received and returns
 * the replies to a probe, or carries out a command, which gets none. Time comes in as an argument;
 * OnTime works off due_, the queue of appearances, departures and restart ends, and NextEvent
 * tells when its next entry falls due. For each datagram Hear decides whether a unit takes it in,
 * and LogLoss reports it when an answering or addressed unit does not. units_ and states_ run in
 * parallel, so one index names a unit in both, in due_ and in byShownId_.
 */
#include "Simulator.h"

#include <tuple>
#include <utility>

#include "DottedAddress.h"
#include "ReplyText.h"
#include "ShownText.h"
#include "UnitProtocol.h"

namespace quernet::sim {
namespace {

/// Why `unit` does not carry out `command`; empty when it does.
std::string Refusal(const ReceivedCommand& command, const SimUnit& unit) {
    // Apply writes to unit.second without looking, so a sound command 6 for a unit with one
    // interface has to stop here.
    if (command.fault.empty() && command.kind == ReceivedCommand::Kind::SecondInterface &&
        !unit.second) {
        return "no second interface";
    }
    return command.fault;
}

}  // namespace

// Ties in time are settled by change and then by unit, so events of the same instant come in a
// fixed order. OnTime counts on the earliest entry being on top of due_.
bool Simulator::Due::operator>(const Due& other) const {
    return std::tie(at, change, unit) > std::tie(other.at, other.change, other.unit);
}

Simulator::Simulator(std::vector<SimUnit> units, const Behaviour& behaviour,
                     Clock::time_point start, Log log)
    : units_(std::move(units)),
      states_(units_.size()),
      behaviour_(behaviour),
      loss_(behaviour.loss, behaviour.seed),
      log_(std::move(log)) {
    for (std::size_t index = 0; index < units_.size(); ++index) {
        const SimUnit& unit = units_[index];
        // Units may share a shown ID; a command then goes to each of them. The indexes are added
        // in ascending order, which Overhear relies on.
        byShownId_[ShownId(unit)].push_back(index);
        if (unit.appear) {
            states_[index].presence = Presence::NotYet;
            due_.push({start + *unit.appear, Change::Appear, index});
        }
        if (unit.leave) {
            due_.push({start + *unit.leave, Change::Leave, index});
        }
    }
}

LogLine Simulator::Event(std::string_view event, std::size_t index) const {
    return {{"event", event}, {"unit", cli::Latin1ToUtf8(units_[index].id)}};
}

bool Simulator::ModelOn() const {
    return behaviour_.queue > 0 || behaviour_.service > Clock::duration::zero() ||
           behaviour_.loss > 0;
}

std::vector<Reply> Simulator::OnDatagram(std::string_view bytes, std::string_view from,
                                         Clock::time_point now) {
    // Brings the units up to date first, so that one whose leave time has come no longer answers
    // this datagram.
    OnTime(now);
    const bool probe = bytes == PROBE;
    log_({{"event", probe ? "probe" : "command"},
          {"from", cli::Latin1ToUtf8(from)},
          {"bytes", cli::Latin1ToUtf8(bytes)}});
    if (probe) {
        return AnswerProbe(bytes, now);
    }
    TakeCommand(bytes, now);
    return {};
}

// The order matters: a restarting unit uses neither loss_ nor its queue, and a lost datagram takes
// no room in the queue. On success the time returned is when the unit has emptied its queue, which
// replies and restarts count from.
Simulator::Heard Simulator::Hear(UnitState& state, Clock::time_point now) {
    // A unit that restarts hears nothing; what it had not taken in before is gone with it.
    if (state.restartEnds && now < *state.restartEnds) {
        return {Heard::Outcome::Restarting, now};
    }
    if (loss_.Lost()) {
        return {Heard::Outcome::Lost, now};
    }
    if (!state.queue.Offer(now, behaviour_.queue, behaviour_.service)) {
        return {Heard::Outcome::Busy, now};
    }
    return {Heard::Outcome::TakenIn, state.queue.EmptyAt()};
}

bool Simulator::LogLoss(const Heard& heard, std::size_t index, std::string_view bytes) const {
    LogLine line;
    switch (heard.outcome) {
        case Heard::Outcome::TakenIn:
            return false;
        case Heard::Outcome::Restarting:
            line = Event("skipped", index);
            line["reason"] = "restarting";
            break;
        case Heard::Outcome::Lost:
            line = Event("dropped-loss", index);
            break;
        case Heard::Outcome::Busy:
            line = Event("dropped-busy", index);
            line["queue"] = behaviour_.queue;
            break;
    }
    // A probe that meets a restarting unit is the one case logged without its bytes.
    if (bytes != PROBE || heard.outcome != Heard::Outcome::Restarting) {
        line["bytes"] = cli::Latin1ToUtf8(bytes);
    }
    log_(std::move(line));
    return true;
}

std::vector<Reply> Simulator::AnswerProbe(std::string_view bytes, Clock::time_point now) {
    std::vector<Reply> replies;
    for (std::size_t index = 0; index < units_.size(); ++index) {
        if (states_[index].presence != Presence::There) {
            continue;
        }
        const Heard heard = Hear(states_[index], now);
        if (LogLoss(heard, index, bytes)) {
            continue;
        }
        const SimUnit& unit = units_[index];
        int interface = 0;
        // Both interfaces answer after the same wait: the time in the queue plus the unit's own
        // delay. If the queue empties 30 ms from now and the delay is 200 ms, that is 230 ms.
        for (std::string& reply : ReplyDatagrams(unit)) {
            replies.push_back(
                {unit.id, interface++, std::move(reply), heard.at - now + unit.delay});
        }
    }
    return replies;
}

void Simulator::Overhear(std::string_view bytes, const std::vector<std::size_t>& addressed,
                         Clock::time_point now) {
    long long busy = 0;
    long long lost = 0;
    auto next = addressed.begin();
    // Walks addressed alongside the units: with 5 units and addressed {1, 3}, units 0, 2 and 4
    // hear the command here. The addressed ones are left to TakeCommand, as a second Hear would
    // charge their queues twice.
    for (std::size_t index = 0; index < states_.size(); ++index) {
        if (next != addressed.end() && *next == index) {
            ++next;
            continue;
        }
        UnitState& state = states_[index];
        if (state.presence != Presence::There) {
            continue;
        }
        switch (Hear(state, now).outcome) {
            case Heard::Outcome::Busy:
                ++busy;
                break;
            case Heard::Outcome::Lost:
                ++lost;
                break;
            case Heard::Outcome::Restarting:
            case Heard::Outcome::TakenIn:
                break;
        }
    }
    if (busy > 0 || lost > 0) {
        log_({{"event", "dropped-overheard"},
              {"busy", busy},
              {"loss", lost},
              {"bytes", cli::Latin1ToUtf8(bytes)}});
    }
}

void Simulator::TakeCommand(std::string_view bytes, Clock::time_point now) {
    const ReceivedCommand command = ParseCommand(bytes);
    const auto addressed = byShownId_.find(command.id);
    // Units a command is not meant for still hear it and spend queue room on it, so this runs even
    // when no unit has the ID.
    if (ModelOn()) {
        Overhear(bytes,
                 addressed != byShownId_.end() ? addressed->second : std::vector<std::size_t>(),
                 now);
    }
    if (addressed == byShownId_.end()) {
        log_({{"event", "ignored"},
              {"reason", "no unit with this ID"},
              {"bytes", cli::Latin1ToUtf8(bytes)}});
        return;
    }
    for (const std::size_t index : addressed->second) {
        if (states_[index].presence != Presence::There) {
            LogLine line = Event("skipped", index);
            line["reason"] = "not there";
            line["bytes"] = cli::Latin1ToUtf8(bytes);
            log_(std::move(line));
            continue;
        }
        const Heard heard = Hear(states_[index], now);
        if (LogLoss(heard, index, bytes)) {
            continue;
        }
        const std::string refusal = Refusal(command, units_[index]);
        LogLine line;
        // Tested before the refusal, so such a unit logs "skipped" even for a malformed command.
        if (HasFault(units_[index].faults, Fault::IgnoreCommands)) {
            line = Event("skipped", index);
            line["reason"] = "ignores commands";
        } else if (!refusal.empty()) {
            line = Event("rejected", index);
            line["reason"] = refusal;
        } else {
            // Passes the time the command leaves the queue, not now, so that the restart is
            // counted from there.
            Apply(index, command, heard.at);
            continue;
        }
        line["bytes"] = cli::Latin1ToUtf8(bytes);
        log_(std::move(line));
    }
}

void Simulator::Apply(std::size_t index, const ReceivedCommand& command, Clock::time_point now) {
    SimUnit& unit = units_[index];
    LogLine line = Event("applied", index);
    switch (command.kind) {
        case ReceivedCommand::Kind::Dhcp:
            // The addresses stay as they were until the unit has been given new ones.
            unit.dhcp = 1;
            break;
        case ReceivedCommand::Kind::Fixed:
            unit.dhcp = 0;
            unit.first = command.addresses;
            break;
        case ReceivedCommand::Kind::SecondInterface:
            // The gateway stays as it was, since command 6 carries none.
            unit.second->ip = command.addresses.ip;
            unit.second->mask = command.addresses.mask;
            break;
    }
    const bool second = command.kind == ReceivedCommand::Kind::SecondInterface;
    const Interface& shown = second ? *unit.second : unit.first;
    line["command"] = second ? 6 : 5;
    line["interface"] = second ? 1 : 0;
    line["dhcp"] = second ? 0 : unit.dhcp;
    line["ip"] = DottedAddress(shown.ip);
    line["mask"] = DottedAddress(shown.mask);
    line["gw"] = DottedAddress(shown.gw);
    line["restart_ms"] =
        std::chrono::duration_cast<std::chrono::milliseconds>(behaviour_.restart).count();
    log_(std::move(line));
    const Clock::time_point restartEnds = now + behaviour_.restart;
    // Hear turns datagrams away as soon as this is set, so the unit is deaf during the rest of its
    // queue wait too.
    states_[index].restartEnds = restartEnds;
    due_.push({restartEnds, Change::RestartEnd, index});
}

void Simulator::OnTime(Clock::time_point now) {
    while (!due_.empty() && due_.top().at <= now) {
        // Copied, since pop destroys the entry that top refers to.
        const Due due = due_.top();
        due_.pop();
        UnitState& state = states_[due.unit];
        switch (due.change) {
            case Change::Appear:
                state.presence = Presence::There;
                log_(Event("appeared", due.unit));
                break;
            // The entry counts while it is still the end the unit waits for; Leave clears
            // restartEnds, which makes an entry left in due_ void.
            case Change::RestartEnd:
                // A unit that has left meanwhile logs nothing.
                if (state.restartEnds == due.at && state.presence == Presence::There) {
                    state.restartEnds.reset();
                    log_(Event("restarted", due.unit));
                }
                break;
            case Change::Leave:
                state.presence = Presence::Gone;
                state.restartEnds.reset();
                log_(Event("left", due.unit));
                break;
        }
    }
}

std::optional<Clock::time_point> Simulator::NextEvent() const {
    if (due_.empty()) {
        return std::nullopt;
    }
    return due_.top().at;
}

// The pointers lead into units_, so they show later changes by Apply and must not outlive the
// Simulator. Presence is as of the last OnTime. If no unit present has the address, the units
// present are all returned rather than none.
std::vector<const SimUnit*> Simulator::PageUnits(std::uint32_t address) const {
    std::vector<const SimUnit*> there;
    std::vector<const SimUnit*> matching;
    for (std::size_t index = 0; index < units_.size(); ++index) {
        if (states_[index].presence != Presence::There) {
            continue;
        }
        const SimUnit& unit = units_[index];
        there.push_back(&unit);
        if (unit.first.ip == address || (unit.second && unit.second->ip == address)) {
            matching.push_back(&unit);
        }
    }
    return matching.empty() ? there : matching;
}

}  // namespace quernet::sim
