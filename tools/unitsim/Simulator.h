#pragma once
// The units of one simulator process: what they answer and how commands change them. No
// sockets and no clock of its own, so that tests drive it.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "JsonLine.h"
#include "ReceivedCommand.h"
#include "SimUnit.h"

namespace quernet::sim {

using Clock = std::chrono::steady_clock;

/// One reply datagram to send back to the sender of a probe, `delay` after the probe.
struct Reply {
    std::string unitId;
    int interface = 0;  // counted from 0
    std::string bytes;
    std::chrono::milliseconds delay{0};
};

class Simulator {
  public:
    /// Receives each event; the receiver may add fields before writing it out.
    using Log = std::function<void(JsonLine)>;

    Simulator(std::vector<SimUnit> units, Clock::duration restart, Log log);

    /// Handles one received datagram from `from` ("address:port"): a probe is answered by
    /// every unit that is not restarting; anything else is taken as a command.
    std::vector<Reply> OnDatagram(std::string_view bytes, std::string_view from,
                                  Clock::time_point now);

    /// Ends the restarts that are due by `now`.
    void OnTime(Clock::time_point now);

    /// When the next restart ends, if any unit is restarting.
    std::optional<Clock::time_point> NextRestartEnd() const;

    std::size_t UnitCount() const { return units_.size(); }

  private:
    struct UnitState {
        SimUnit unit;
        std::optional<Clock::time_point> restartEnds;
    };

    std::vector<Reply> AnswerProbe();
    void TakeCommand(std::string_view bytes, Clock::time_point now);
    void Apply(UnitState& state, const ReceivedCommand& command, Clock::time_point now);
    JsonLine Event(std::string_view event, const UnitState& state) const;

    std::vector<UnitState> units_;
    Clock::duration restart_;
    Log log_;
};

}  // namespace quernet::sim
