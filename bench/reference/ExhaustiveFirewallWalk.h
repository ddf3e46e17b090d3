#pragma once
// doctor's firewall walk before it kept each chain's outcome: every path through the jumps of an
// nft rule set, followed afresh for each interface, a match it cannot judge taken as not
// matching. Kept to measure the walk against; it stops after a budget of rules, as on a fan-out
// its paths grow as the jumps per chain to the power of the chains.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quernet::bench {

struct ExhaustiveVerdict {
    std::vector<std::string> dropped;  // the interfaces whose replies some input chain drops
    std::uint64_t rulesVisited = 0;
    bool capped = false;  // the budget ran out before the walk ended: `dropped` is not known
};

/// The replies on each of `interfaces` through the input chains of `json` (nft -j list
/// ruleset), visiting no more than `budget` rules in all.
ExhaustiveVerdict ExhaustiveNftWalk(std::string_view json, std::span<const std::string> interfaces,
                                    std::uint64_t budget);

}  // namespace quernet::bench
