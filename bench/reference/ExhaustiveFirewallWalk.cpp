/*
 * Follows one imagined reply (UDP over IPv4 from the unit port, connection state new) through the
 * input chains of a rule set and lists the interfaces on which a chain drops it. Walk indexes
 * chains and rules by family, table and name; Follow goes through the rules of a chain and Rule
 * through the statements of a rule, and the two call each other at a jump or goto. Between calls
 * only the count of visited rules is kept, shared by all chains and interfaces.
 */
#include "ExhaustiveFirewallWalk.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <tuple>
#include <utility>

#include "UnitProtocol.h"

namespace quernet::bench {
namespace {

using nlohmann::json;

// Accept and Drop pass up through all the callers; Return ends only the chain it occurs in, and
// Continue moves on to the next rule.
enum class Outcome { Continue, Accept, Return, Drop };

/// Deeper jumps than this were taken for a loop and ended the walk.
constexpr int MAX_JUMPS = 16;

// A trailing * matches any ending, the empty one too: eth* takes eth0 and eth. substr stops at the
// end of a shorter name, which then compares unequal.
bool NameMatches(std::string_view pattern, std::string_view name) {
    if (!pattern.empty() && pattern.back() == '*') {
        pattern.remove_suffix(1);
        return name.substr(0, pattern.size()) == pattern;
    }
    return pattern == name;
}

/// What a reply is, as the left side of a match asks; nothing for what cannot be told, null for
/// a header the reply does not have.
std::optional<json> ReplyValue(const json& left, const std::string& interface) {
    if (left.contains("meta")) {
        const std::string key = left["meta"].value("key", "");
        if (key == "iifname" || key == "iif") {
            return interface;
        }
        if (key == "l4proto" || key == "protocol") {
            return key == "l4proto" ? json("udp") : json("ip");
        }
        if (key == "nfproto") {
            return "ipv4";
        }
        return std::nullopt;
    }
    if (left.contains("payload")) {
        const std::string protocol = left["payload"].value("protocol", "");
        const std::string field = left["payload"].value("field", "");
        if (protocol == "ip" && field == "protocol") {
            return "udp";
        }
        // th is nft's name for the transport header whatever the protocol, so its source port is
        // the UDP one here.
        if ((protocol == "udp" || protocol == "th") && field == "sport") {
            return UNIT_PORT;
        }
        if (protocol != "ip" && protocol != "udp" && protocol != "th") {
            return json();
        }
        return std::nullopt;
    }
    // As the reply counts as new, a rule for established and related packets does not let it in; a
    // later rule has to.
    if (left.contains("ct") && left["ct"].value("key", "") == "state") {
        return "new";
    }
    return std::nullopt;
}

// Arrays and sets are searched recursively, so a set may mix single values and ranges: 1500 is
// found in {"set":[67,{"range":[1000,2000]}]} through the range, whose bounds are included.
bool Contains(const json& right, const json& value) {
    if (right.is_array()) {
        return std::any_of(right.begin(), right.end(),
                           [&](const json& element) { return Contains(element, value); });
    }
    if (right.is_object() && right.contains("set")) {
        return Contains(right["set"], value);
    }
    if (right.is_object() && right.contains("range") && value.is_number()) {
        const json& range = right["range"];
        return range.size() == 2 && range[0].is_number() && range[1].is_number() &&
               range[0] <= value && value <= range[1];
    }
    // 17 is UDP's protocol number, for a rule that gives the protocol as a number instead of a
    // name.
    if (right.is_number() && value.is_string() && value == "udp") {
        return right == 17;
    }
    if (right.is_string() && value.is_string()) {
        return NameMatches(right.get<std::string>(), value.get<std::string>());
    }
    return right == value;
}

bool Matches(const json& match, const std::string& interface) {
    const auto value = ReplyValue(match.value("left", json()), interface);
    // This comes before the operator is looked at, so an unknown or absent value does not match
    // under != either: "tcp dport != 22" says nothing about a UDP reply.
    if (!value || value->is_null()) {
        return false;
    }
    const std::string op = match.value("op", "==");
    const bool contained = Contains(match.value("right", json()), *value);
    // Operators other than these three, such as <, count as not matching.
    return op == "!=" ? !contained : (op == "==" || op == "in") && contained;
}

using ChainKey = std::tuple<std::string, std::string, std::string>;  // family, table, name

// chain stays null if rules name a chain that the rule set does not declare; it then has no hook
// and no policy.
struct ChainItems {
    const json* chain = nullptr;
    std::vector<const json*> rules;
};

class Walk {
  public:
    // The index points into `ruleset`, which must outlive the walk and stay unchanged. A rule may
    // come before its chain in the array, as either one creates the entry; rules keep the order in
    // which they are listed, which is the order they are followed in.
    Walk(const json& ruleset, std::uint64_t budget) : budget_(budget) {
        for (const json& item : ruleset["nftables"]) {
            if (item.contains("chain")) {
                chains_[Key(item["chain"], "name")].chain = &item["chain"];
            } else if (item.contains("rule")) {
                chains_[Key(item["rule"], "chain")].rules.push_back(&item["rule"]);
            }
        }
    }

    std::vector<ChainKey> InputChains() const {
        std::vector<std::pair<long long, ChainKey>> hooks;
        for (const auto& [key, chain] : chains_) {
            const std::string& family = std::get<0>(key);
            // An IPv4 packet passes the input hooks of the ip and inet families only.
            if (chain.chain != nullptr && chain.chain->value("hook", "") == "input" &&
                (family == "ip" || family == "inet")) {
                hooks.emplace_back(chain.chain->value("prio", 0LL), key);
            }
        }
        // Lower priorities come first, -10 before 0; chains of equal priority stay in key order.
        std::stable_sort(hooks.begin(), hooks.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<ChainKey> keys;
        keys.reserve(hooks.size());
        for (const auto& hook : hooks) {
            keys.push_back(hook.second);
        }
        return keys;
    }

    // Depth 0 is a chain on the input hook, each jump or goto adds one. An undeclared target
    // without rules, or one nested too deep, acts like an empty chain.
    Outcome Follow(const ChainKey& key, const std::string& interface, int depth) {
        const auto found = chains_.find(key);
        if (found == chains_.end() || depth > MAX_JUMPS) {
            return Outcome::Continue;
        }
        for (const json* rule : found->second.rules) {
            // Once the budget is spent each caller stops here too before its next rule, so the
            // whole walk unwinds without visiting more.
            if (visited_ == budget_) {
                return Outcome::Continue;
            }
            ++visited_;
            const Outcome outcome = Rule(*rule, key, interface, depth);
            if (outcome != Outcome::Continue) {
                return outcome;
            }
        }
        const json* chain = found->second.chain;
        // Only a chain on the hook has a policy to apply; a called chain that runs out of rules
        // leaves the decision to its caller.
        return depth == 0 && chain != nullptr && chain->value("policy", "accept") == "drop"
                   ? Outcome::Drop
                   : Outcome::Continue;
    }

    std::uint64_t Visited() const { return visited_; }
    bool Capped() const { return visited_ == budget_; }

  private:
    static ChainKey Key(const json& object, const char* nameField) {
        return {object.value("family", ""), object.value("table", ""), object.value(nameField, "")};
    }

    // Statements run in order and the first match that fails ends the rule. Statements not named
    // here, a counter for instance, are passed over.
    Outcome Rule(const json& rule, const ChainKey& key, const std::string& interface, int depth) {
        for (const json& statement : rule.value("expr", json::array())) {
            if (statement.contains("match")) {
                if (!Matches(statement["match"], interface)) {
                    return Outcome::Continue;
                }
            } else if (statement.contains("accept")) {
                return Outcome::Accept;
            } else if (statement.contains("drop") || statement.contains("reject")) {
                return Outcome::Drop;
            } else if (statement.contains("return")) {
                return Outcome::Return;
            } else if (statement.contains("jump") || statement.contains("goto")) {
                const bool jump = statement.contains("jump");
                const json& target = jump ? statement["jump"] : statement["goto"];
                // A target is looked up in the family and table of the calling rule, as nft jumps
                // do not leave their table.
                const ChainKey called{std::get<0>(key), std::get<1>(key),
                                      target.value("target", "")};
                const Outcome outcome = Follow(called, interface, depth + 1);
                if (outcome == Outcome::Accept || outcome == Outcome::Drop) {
                    return outcome;
                }
                // After a jump the calling chain resumes at its next rule; after a goto it does
                // not resume.
                return jump ? Outcome::Continue : Outcome::Return;
            }
        }
        return Outcome::Continue;
    }

    std::map<ChainKey, ChainItems> chains_;
    std::uint64_t budget_;
    std::uint64_t visited_ = 0;
};

}  // namespace

// Malformed JSON throws from parse. The parameter hides the alias json, hence the full type name
// in the body.
ExhaustiveVerdict ExhaustiveNftWalk(std::string_view json, std::span<const std::string> interfaces,
                                    std::uint64_t budget) {
    const nlohmann::json ruleset = nlohmann::json::parse(json);
    Walk walk(ruleset, budget);
    ExhaustiveVerdict verdict;
    for (const ChainKey& chain : walk.InputChains()) {
        for (const std::string& interface : interfaces) {
            // An accept in one chain does not spare the reply the others, so a single Drop is
            // enough; the search keeps an interface that several chains drop from being listed
            // twice.
            if (walk.Follow(chain, interface, 0) == Outcome::Drop &&
                std::find(verdict.dropped.begin(), verdict.dropped.end(), interface) ==
                    verdict.dropped.end()) {
                verdict.dropped.push_back(interface);
            }
        }
    }
    verdict.rulesVisited = walk.Visited();
    verdict.capped = walk.Capped();
    return verdict;
}

}  // namespace quernet::bench
