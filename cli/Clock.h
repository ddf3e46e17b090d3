#pragma once
// Time as the command line needs it: the countdown's pauses and the verify timeout. Tests give a
// clock that the fake sockets move on.

#include <chrono>

namespace quernet::cli {

class Clock {
  public:
    virtual ~Clock() = default;
    /// Time since a fixed start.
    virtual std::chrono::milliseconds Now() = 0;
    virtual void Pause(std::chrono::milliseconds time) = 0;
};

/// The system's steady clock.
class SystemClock final : public Clock {
  public:
    std::chrono::milliseconds Now() override;
    void Pause(std::chrono::milliseconds time) override;
};

}  // namespace quernet::cli
