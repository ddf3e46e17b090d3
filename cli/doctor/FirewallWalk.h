#pragma once
// Follows one packet through a rule set: what each base chain may do to it, and the rules that
// decide. Each chain is walked once per packet and its outcome kept, so the walk grows with the
// rules, not with the paths through them; jumps nest no deeper than the kernel lets them, and a
// jump back into a chain being walked ends as a rule that cannot be judged.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Packet.h"
#include "RuleSet.h"

namespace quernet::cli {

/// A rule of a chain; no rule: the chain's policy.
struct RuleRef {
    std::size_t chain = 0;
    std::optional<std::size_t> rule;
};

/// What a chain may do to the packet, and the first rules that make it so.
struct Outcomes {
    bool accept = false;
    bool drop = false;
    bool back = false;               // it may reach the chain's end or a return: the caller goes on
    std::optional<RuleRef> dropper;  // the first rule that may drop it
    std::optional<RuleRef> unjudged;  // the first rule that doctor cannot judge and that matters
    std::string why;                  // what of `unjudged` cannot be judged
};

class FirewallWalk {
  public:
    /// Keeps references to both, which must outlive the walk.
    FirewallWalk(const RuleSet& rules, const Packet& packet);

    /// What the base chain does to the packet, its policy taken for its end.
    Outcomes Base(const BaseChain& base);

  private:
    enum class State { NotYet, Walking, Done };

    Outcomes Walk(std::size_t chain, int depth);
    /// What the jump or goto of `at` brings from the chain it calls.
    Outcomes Call(const RuleRef& at, std::size_t target, int depth);

    const RuleSet& rules_;
    const Packet& packet_;
    std::vector<State> states_;
    std::vector<Outcomes> outcomes_;
};

}  // namespace quernet::cli
