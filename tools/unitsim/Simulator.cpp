#include "Simulator.h"

#include <utility>

#include "DottedAddress.h"
#include "ReplyText.h"
#include "UnitProtocol.h"

namespace quernet::sim {
namespace {

/// Why `unit` does not carry out `command`; empty when it does.
std::string Refusal(const ReceivedCommand& command, const SimUnit& unit) {
    if (command.fault.empty() && command.kind == ReceivedCommand::Kind::SecondInterface &&
        !unit.second) {
        return "no second interface";
    }
    return command.fault;
}

}  // namespace

Simulator::Simulator(std::vector<SimUnit> units, Clock::duration restart, Log log)
    : restart_(restart), log_(std::move(log)) {
    for (SimUnit& unit : units) {
        units_.push_back({std::move(unit), std::nullopt});
    }
}

JsonLine Simulator::Event(std::string_view event, const UnitState& state) const {
    JsonLine line;
    line.Text("event", event).Text("unit", state.unit.id);
    return line;
}

std::vector<Reply> Simulator::OnDatagram(std::string_view bytes, std::string_view from,
                                         Clock::time_point now) {
    OnTime(now);
    const bool probe = bytes == PROBE;
    log_(JsonLine()
             .Text("event", probe ? "probe" : "command")
             .Text("from", from)
             .Text("bytes", bytes));
    if (probe) {
        return AnswerProbe();
    }
    TakeCommand(bytes, now);
    return {};
}

std::vector<Reply> Simulator::AnswerProbe() {
    std::vector<Reply> replies;
    for (const UnitState& state : units_) {
        if (state.restartEnds) {
            log_(Event("skipped", state).Text("reason", "restarting"));
            continue;
        }
        int interface = 0;
        for (std::string& bytes : ReplyDatagrams(state.unit)) {
            replies.push_back({state.unit.id, interface++, std::move(bytes), state.unit.delay});
        }
    }
    return replies;
}

void Simulator::TakeCommand(std::string_view bytes, Clock::time_point now) {
    const ReceivedCommand command = ParseCommand(bytes);
    bool addressed = false;
    for (UnitState& state : units_) {
        if (ShownId(state.unit) != command.id) {
            continue;
        }
        addressed = true;
        const std::string refusal = Refusal(command, state.unit);
        if (state.restartEnds) {
            log_(Event("skipped", state).Text("reason", "restarting").Text("bytes", bytes));
        } else if (HasFault(state.unit.faults, Fault::IgnoreCommands)) {
            log_(Event("skipped", state).Text("reason", "ignores commands").Text("bytes", bytes));
        } else if (!refusal.empty()) {
            log_(Event("rejected", state).Text("reason", refusal).Text("bytes", bytes));
        } else {
            Apply(state, command, now);
        }
    }
    if (!addressed) {
        log_(JsonLine()
                 .Text("event", "ignored")
                 .Text("reason", "no unit with this ID")
                 .Text("bytes", bytes));
    }
}

void Simulator::Apply(UnitState& state, const ReceivedCommand& command, Clock::time_point now) {
    SimUnit& unit = state.unit;
    JsonLine line = Event("applied", state);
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
            unit.second->ip = command.addresses.ip;
            unit.second->mask = command.addresses.mask;
            break;
    }
    const bool second = command.kind == ReceivedCommand::Kind::SecondInterface;
    const Interface& shown = second ? *unit.second : unit.first;
    line.Number("command", second ? 6 : 5)
        .Number("interface", second ? 1 : 0)
        .Number("dhcp", second ? 0 : unit.dhcp)
        .Text("ip", DottedAddress(shown.ip))
        .Text("mask", DottedAddress(shown.mask))
        .Text("gw", DottedAddress(shown.gw))
        .Number("restart_ms",
                std::chrono::duration_cast<std::chrono::milliseconds>(restart_).count());
    log_(std::move(line));
    state.restartEnds = now + restart_;
}

void Simulator::OnTime(Clock::time_point now) {
    for (UnitState& state : units_) {
        if (state.restartEnds && *state.restartEnds <= now) {
            state.restartEnds.reset();
            log_(Event("restarted", state));
        }
    }
}

std::optional<Clock::time_point> Simulator::NextRestartEnd() const {
    std::optional<Clock::time_point> next;
    for (const UnitState& state : units_) {
        if (state.restartEnds && (!next || *state.restartEnds < *next)) {
            next = state.restartEnds;
        }
    }
    return next;
}

}  // namespace quernet::sim
