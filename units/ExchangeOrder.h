#pragma once
// The order that n passes of exchanging neighbours give the found-units list, worked out without
// making the passes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quernet {

/// Where each row ends up when n passes (n = keys.size()), each taking the positions 0 to n-2 in
/// turn, exchange a row with the next one whenever its key is greater, or when both keys are the
/// same nonzero key and the next row is a second interface. Returns the arrival indices in the
/// final order. O(n log n).
std::vector<std::size_t> ExchangeOrder(std::span<const std::uint32_t> keys,
                                       const std::vector<bool>& secondInterface);

}  // namespace quernet
