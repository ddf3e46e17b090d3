#include "FirewallWalk.h"

namespace quernet::cli {
namespace {

/// The kernel refuses rule sets whose jumps nest deeper than 16 chains; deeper than this, the
/// rule set was not written by the kernel's tools and is not followed further.
constexpr int MAX_NESTING = 32;

/// `effect` (of a rule reached) added to what the chain may do; the first rules stay named.
void Merge(Outcomes& into, const Outcomes& effect) {
    into.accept = into.accept || effect.accept;
    into.drop = into.drop || effect.drop;
    into.back = into.back || effect.back;
    if (!into.dropper) {
        into.dropper = effect.dropper;
    }
    if (!into.unjudged && effect.unjudged) {
        into.unjudged = effect.unjudged;
        into.why = effect.why;
    }
}

/// Anything at all, for a rule whose verdict cannot be judged.
Outcomes AnyOutcome(const RuleRef& at, std::string why) {
    return {true, true, true, at, at, std::move(why)};
}

/// All tests of the rule together: each must hold; the first that may hold says why.
Judgement JudgeRule(const FirewallRule& rule, const Packet& packet) {
    Judgement all{Holds::Yes, {}};
    for (const PacketTest& test : rule.tests) {
        Judgement one = packet.Judge(test);
        if (one.holds == Holds::No) {
            return one;
        }
        if (one.holds == Holds::Maybe && all.holds == Holds::Yes) {
            all = std::move(one);
        }
    }
    return all;
}

}  // namespace

FirewallWalk::FirewallWalk(const RuleSet& rules, const Packet& packet)
    : rules_(rules),
      packet_(packet),
      states_(rules.chains.size(), State::NotYet),
      outcomes_(rules.chains.size()) {}

Outcomes FirewallWalk::Base(const BaseChain& base) {
    Outcomes outcomes = Walk(base.chain, 0);
    if (outcomes.back) {
        outcomes.back = false;
        if (base.policyDrop) {
            Merge(outcomes,
                  Outcomes{false, true, false, RuleRef{base.chain, std::nullopt}, {}, {}});
        } else {
            outcomes.accept = true;
        }
    }
    return outcomes;
}

Outcomes FirewallWalk::Walk(std::size_t chain, int depth) {
    if (states_.at(chain) == State::Done) {
        return outcomes_.at(chain);
    }
    states_.at(chain) = State::Walking;
    Outcomes outcomes;
    bool goesOn = true;  // some packet reaches the next rule
    const std::vector<FirewallRule>& rules = rules_.chains.at(chain).rules;
    for (std::size_t i = 0; i < rules.size() && goesOn; ++i) {
        const FirewallRule& rule = rules[i];
        const Judgement judgement = JudgeRule(rule, packet_);
        if (judgement.holds == Holds::No) {
            continue;
        }
        const RuleRef at{chain, i};
        Outcomes effect;
        bool passes = false;  // the packet goes on to the next rule once the action is done
        switch (rule.action) {
            case RuleAction::Continue:
                passes = true;
                break;
            case RuleAction::Accept:
                effect.accept = true;
                break;
            case RuleAction::Drop:
                effect.drop = true;
                effect.dropper = at;
                break;
            case RuleAction::Return:
                effect.back = true;
                break;
            case RuleAction::Unknown:
                effect = AnyOutcome(at, rule.unknown);
                effect.back = false;
                break;
            case RuleAction::Jump:
            case RuleAction::Goto:
                effect = Call(at, rule.target, depth);
                // A jump comes back to the next rule; a goto's chain ends for this one.
                passes = effect.back && rule.action == RuleAction::Jump;
                effect.back = effect.back && rule.action == RuleAction::Goto;
                break;
        }
        if (judgement.holds == Holds::Maybe) {
            if (effect.accept || effect.drop || effect.back) {
                effect.unjudged = at;
                effect.why = judgement.why;
            }
            passes = true;
        }
        Merge(outcomes, effect);
        goesOn = passes;
    }
    outcomes.back = outcomes.back || goesOn;
    states_.at(chain) = State::Done;
    outcomes_.at(chain) = outcomes;
    return outcomes;
}

Outcomes FirewallWalk::Call(const RuleRef& at, std::size_t target, int depth) {
    if (states_.at(target) == State::Walking) {
        return AnyOutcome(at, "it jumps back into chain " + rules_.chains.at(target).Shown() +
                                  ", which led to it (a loop)");
    }
    if (depth >= MAX_NESTING) {
        return AnyOutcome(at, "its jumps nest deeper than the kernel allows");
    }
    return Walk(target, depth + 1);
}

}  // namespace quernet::cli
