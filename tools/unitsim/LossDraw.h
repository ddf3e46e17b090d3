#pragma once
// Which datagrams the units lose on the way, as a cable, a switch or a unit's own buffer loses
// them: each heard datagram independently, with one probability, from a seeded generator so
// that a run can be repeated.

#include <cstdint>
#include <random>

namespace quernet::sim {

class LossDraw {
  public:
    /// `probability` from 0 (nothing is lost) to 1 (everything is).
    LossDraw(double probability, std::uint64_t seed);

    /// Whether the next datagram a unit hears is lost. Defined here, to be inlined: it is asked
    /// for every unit for every datagram.
    bool Lost() {
        if (probability_ <= 0) {
            return false;
        }
        if (untilLoss_ == 0) {
            untilLoss_ = Gap();
            return true;
        }
        --untilLoss_;
        return false;
    }

  private:
    /// How many datagrams pass before the next lost one.
    long long Gap();

    double probability_;
    std::mt19937_64 random_;
    // A draw per loss rather than per datagram heard: at 2% loss, fifty times fewer draws
    // for the same independent losses.
    std::geometric_distribution<long long> gap_;
    long long untilLoss_;
};

}  // namespace quernet::sim
