/*
 * Draws the gap up to the next loss, which Lost then counts down.
 */
#include "LossDraw.h"

namespace quernet::sim {

// Gap reads the three members set before untilLoss_, so their declaration order matters.
LossDraw::LossDraw(double probability, std::uint64_t seed)
    : probability_(probability),
      random_(seed),
      gap_(probability > 0 ? probability : 1),
      untilLoss_(Gap()) {}

long long LossDraw::Gap() {
    return probability_ > 0 ? gap_(random_) : 0;
}

}  // namespace quernet::sim
