#pragma once
// The units of one simulator process: what they hear and answer, how commands change them, and
// when they come and go. No sockets and no clock of its own, so that tests drive it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "LogLine.h"
#include "LossDraw.h"
#include "ReceivedCommand.h"
#include "SimUnit.h"
#include "UnitQueue.h"

namespace quernet::sim {

/// One reply datagram to send back to the sender of a probe, `delay` after the probe.
struct Reply {
    std::string unitId;
    int interface = 0;  // counted from 0
    std::string bytes;
    Clock::duration delay{0};
};

/// How every unit of the simulator behaves. The defaults: a unit that hears everything at once.
struct Behaviour {
    /// How long a unit hears nothing after it has taken a command.
    Clock::duration restart = std::chrono::milliseconds(1000);
    /// The small-unit model: at most `queue` datagrams not yet taken in (0: any number), and
    /// `service` for each datagram heard, whoever it is for.
    std::size_t queue = 0;
    Clock::duration service{0};
    /// Each unit loses each datagram it hears with this probability.
    double loss = 0;
    std::uint64_t seed = 1;
};

class Simulator {
  public:
    /// Receives each event; the receiver may add fields before writing it out.
    using Log = std::function<void(LogLine)>;

    /// Unit times (appear, leave) count from `start`.
    Simulator(std::vector<SimUnit> units, const Behaviour& behaviour, Clock::time_point start,
              Log log);

    /// Handles one received datagram from `from` ("address:port"): every unit that is there
    /// and not restarting hears it; a probe is answered by each unit that takes it in, anything
    /// else is taken as a command by the units it is addressed to.
    std::vector<Reply> OnDatagram(std::string_view bytes, std::string_view from,
                                  Clock::time_point now);

    /// Lets units appear, end their restarts and leave, as due by `now`.
    void OnTime(Clock::time_point now);

    /// When OnTime has something to do next, if ever.
    std::optional<Clock::time_point> NextEvent() const;

    std::size_t UnitCount() const { return units_.size(); }

    /// The units that the web page at `address` names: those there now whose IP address (of
    /// either interface) is `address`; when none is, every unit that is there.
    std::vector<const SimUnit*> PageUnits(std::uint32_t address) const;

  private:
    enum class Presence { NotYet, There, Gone };

    /// What a unit is doing, apart from what it is (units_), so that the pass over every unit
    /// for each datagram heard reads a few bytes of each.
    struct UnitState {
        Presence presence = Presence::There;
        std::optional<Clock::time_point> restartEnds;
        UnitQueue queue;
    };

    /// What became of a datagram that reached a unit that is there.
    struct Heard {
        enum class Outcome { Restarting, Lost, Busy, TakenIn };
        Outcome outcome;
        Clock::time_point at;  // TakenIn: when
    };

    enum class Change { Appear, RestartEnd, Leave };

    struct Due {
        Clock::time_point at;
        Change change;
        std::size_t unit;

        bool operator>(const Due& other) const;
    };

    std::vector<Reply> AnswerProbe(std::string_view bytes, Clock::time_point now);
    void TakeCommand(std::string_view bytes, Clock::time_point now);
    /// Every unit that is there but not `addressed` (indexes, ascending) hears the command too;
    /// what they lose is told as counts, as twenty thousand units would otherwise log a line each.
    void Overhear(std::string_view bytes, const std::vector<std::size_t>& addressed,
                  Clock::time_point now);
    Heard Hear(UnitState& state, Clock::time_point now);
    /// Logs a datagram lost for unit `index`, which it was meant for; false when it was taken in.
    bool LogLoss(const Heard& heard, std::size_t index, std::string_view bytes) const;
    void Apply(std::size_t index, const ReceivedCommand& command, Clock::time_point now);
    LogLine Event(std::string_view event, std::size_t index) const;
    bool ModelOn() const;

    std::vector<SimUnit> units_;
    std::vector<UnitState> states_;
    std::unordered_map<std::string, std::vector<std::size_t>> byShownId_;
    std::priority_queue<Due, std::vector<Due>, std::greater<>> due_;
    Behaviour behaviour_;
    LossDraw loss_;
    Log log_;
};

}  // namespace quernet::sim
