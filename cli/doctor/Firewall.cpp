#include "Firewall.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iomanip>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <tuple>
#include <utility>

#include "UnitProtocol.h"

namespace quernet::cli {
namespace {

using nlohmann::json;

/// A chain's outcome for one reply: left (accept, return, end of a called chain) or dropped.
enum class Outcome { Continue, Accept, Return, Drop };

/// Deeper jumps than this are taken for a loop and end the walk.
constexpr int MAX_JUMPS = 16;

/// Where a reply was dropped: the chain and its rule, or its policy.
struct Dropper {
    std::string chain;
    std::string rule;
};

std::vector<std::string> PlainNames(std::span<const std::string> names) {
    std::vector<std::string> plain;
    std::copy_if(names.begin(), names.end(), std::back_inserter(plain),
                 [](const std::string& name) { return IsPlainName(name); });
    return plain;
}

/// An interface name pattern of a firewall rule: a trailing wildcard matches any rest.
bool NameMatches(std::string_view pattern, std::string_view name, char wildcard) {
    if (!pattern.empty() && pattern.back() == wildcard) {
        pattern.remove_suffix(1);
        return name.substr(0, pattern.size()) == pattern;
    }
    return pattern == name;
}

// --- nftables -------------------------------------------------------------------------------

/// What a reply is, as the left side of an nft match asks: nothing for what cannot be told.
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
        if ((protocol == "udp" || protocol == "th") && field == "sport") {
            return UNIT_PORT;
        }
        if (protocol != "ip" && protocol != "udp" && protocol != "th") {
            return json();  // another protocol's header: the reply has none, nothing matches
        }
        return std::nullopt;
    }
    if (left.contains("ct") && left["ct"].value("key", "") == "state") {
        return "new";
    }
    return std::nullopt;
}

/// Whether `value` is `right`, one of its elements, or in its range. Protocol numbers stand
/// for their names.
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
    if (right.is_number() && value.is_string() && value == "udp") {
        return right == 17;
    }
    if (right.is_string() && value.is_string()) {
        return NameMatches(right.get<std::string>(), value.get<std::string>(), '*');
    }
    return right == value;
}

bool NftMatches(const json& match, const std::string& interface) {
    const auto value = ReplyValue(match.value("left", json()), interface);
    if (!value || value->is_null()) {
        return false;
    }
    const std::string op = match.value("op", "==");
    const bool contained = Contains(match.value("right", json()), *value);
    if (op == "==" || op == "in") {
        return contained;
    }
    if (op == "!=") {
        return !contained;
    }
    return false;
}

std::string NftValueText(const json& value, bool quoted) {
    if (value.is_string()) {
        return quoted ? '"' + value.get<std::string>() + '"' : value.get<std::string>();
    }
    if (value.is_array()) {
        std::string text;
        for (const json& element : value) {
            text += (text.empty() ? "" : ",") + NftValueText(element, quoted);
        }
        return text;
    }
    if (value.is_object() && value.contains("set")) {
        std::string text;
        for (const json& element : value["set"]) {
            text += (text.empty() ? "{ " : ", ") + NftValueText(element, quoted);
        }
        return text + " }";
    }
    if (value.is_object() && value.contains("range") && value["range"].size() == 2) {
        return NftValueText(value["range"][0], quoted) + '-' +
               NftValueText(value["range"][1], quoted);
    }
    return value.dump();
}

/// A rule as nft writes it, for the statements a filter rule usually has.
std::string NftRuleText(const json& rule) {
    std::string text;
    for (const json& statement : rule.value("expr", json::array())) {
        std::string part;
        if (statement.contains("match")) {
            const json& match = statement["match"];
            const json& left = match.value("left", json());
            bool quoted = false;
            if (left.contains("meta")) {
                const std::string key = left["meta"].value("key", "");
                quoted = key.ends_with("name");
                part = key.starts_with("iif") || key.starts_with("oif") ? key : "meta " + key;
            } else if (left.contains("payload")) {
                part = left["payload"].value("protocol", "") + ' ' +
                       left["payload"].value("field", "");
            } else if (left.contains("ct")) {
                part = "ct " + left["ct"].value("key", "");
            } else {
                part = left.dump();
            }
            const std::string op = match.value("op", "==");
            part += (op == "==" || op == "in" ? " " : ' ' + op + ' ') +
                    NftValueText(match.value("right", json()), quoted);
        } else if (!statement.empty()) {
            const auto& [name, argument] = *statement.items().begin();
            part = name;
            if (argument.is_object() && argument.contains("target")) {
                part += ' ' + argument["target"].get<std::string>();
            }
        }
        text += (text.empty() ? "" : " ") + part;
    }
    return text + " # handle " + std::to_string(rule.value("handle", 0));
}

struct NftChain {
    const json* chain = nullptr;
    std::vector<const json*> rules;
};

using ChainKey = std::tuple<std::string, std::string, std::string>;  // family, table, name

std::string ChainText(const ChainKey& key) {
    return std::get<0>(key) + ' ' + std::get<1>(key) + ' ' + std::get<2>(key);
}

class NftWalk {
  public:
    /// Keeps pointers into `ruleset`, which must outlive the walk.
    explicit NftWalk(const json& ruleset) {
        if (!ruleset.is_object() || !ruleset.contains("nftables") ||
            !ruleset["nftables"].is_array()) {
            return;
        }
        for (const json& item : ruleset["nftables"]) {
            if (item.contains("chain")) {
                chains_[Key(item["chain"], "name")].chain = &item["chain"];
            } else if (item.contains("rule")) {
                chains_[Key(item["rule"], "chain")].rules.push_back(&item["rule"]);
            }
        }
    }

    /// The input hooks of IPv4, in the order the kernel runs them.
    std::vector<ChainKey> InputChains() const {
        std::vector<std::pair<long long, ChainKey>> hooks;
        for (const auto& [key, chain] : chains_) {
            const std::string family = std::get<0>(key);
            if (chain.chain != nullptr && chain.chain->value("hook", "") == "input" &&
                (family == "ip" || family == "inet")) {
                const json& prio = chain.chain->value("prio", json(0));
                hooks.emplace_back(prio.is_number() ? prio.get<long long>() : 0, key);
            }
        }
        std::stable_sort(hooks.begin(), hooks.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<ChainKey> keys;
        keys.reserve(hooks.size());
        for (const auto& hook : hooks) {
            keys.push_back(hook.second);
        }
        return keys;
    }

    /// What the chain `key` does to a reply on `interface`; `dropper` names what drops it.
    Outcome Walk(const ChainKey& key, const std::string& interface, Dropper& dropper,
                 int depth = 0) const {
        const auto found = chains_.find(key);
        if (found == chains_.end() || depth > MAX_JUMPS) {
            return Outcome::Continue;
        }
        for (const json* rule : found->second.rules) {
            const Outcome outcome = Rule(*rule, key, interface, dropper, depth);
            if (outcome != Outcome::Continue) {
                return outcome;
            }
        }
        const json* chain = found->second.chain;
        if (depth == 0 && chain != nullptr && chain->value("policy", "accept") == "drop") {
            dropper = {ChainText(key), "policy drop"};
            return Outcome::Drop;
        }
        return Outcome::Continue;
    }

  private:
    static ChainKey Key(const json& object, const char* nameField) {
        return {object.value("family", ""), object.value("table", ""), object.value(nameField, "")};
    }

    Outcome Rule(const json& rule, const ChainKey& key, const std::string& interface,
                 Dropper& dropper, int depth) const {
        for (const json& statement : rule.value("expr", json::array())) {
            if (statement.contains("match")) {
                if (!NftMatches(statement["match"], interface)) {
                    return Outcome::Continue;
                }
            } else if (statement.contains("accept")) {
                return Outcome::Accept;
            } else if (statement.contains("drop") || statement.contains("reject")) {
                dropper = {ChainText(key), NftRuleText(rule)};
                return Outcome::Drop;
            } else if (statement.contains("return")) {
                return Outcome::Return;
            } else if (statement.contains("jump") || statement.contains("goto")) {
                const bool jump = statement.contains("jump");
                const json& target = jump ? statement["jump"] : statement["goto"];
                const ChainKey called{std::get<0>(key), std::get<1>(key),
                                      target.value("target", "")};
                const Outcome outcome = Walk(called, interface, dropper, depth + 1);
                if (outcome == Outcome::Accept || outcome == Outcome::Drop) {
                    return outcome;
                }
                // A goto does not come back: its chain's end is the end of the calling one.
                return jump ? Outcome::Continue : Outcome::Return;
            }
        }
        return Outcome::Continue;
    }

    std::map<ChainKey, NftChain> chains_;
};

/// Adds `interface` to the rule of `chain` that drops it, or a new rule.
void Blocked(std::vector<BlockingRule>& blocking, const Dropper& dropper,
             const std::string& interface) {
    const auto found = std::find_if(blocking.begin(), blocking.end(), [&](const BlockingRule& b) {
        return b.chain == dropper.chain && b.rule == dropper.rule;
    });
    if (found != blocking.end()) {
        found->interfaces.push_back(interface);
    } else {
        blocking.push_back({dropper.chain, dropper.rule, {interface}});
    }
}

// --- iptables -------------------------------------------------------------------------------

/// The words of one line of `iptables -S`, with its double-quoted texts as one word each.
std::vector<std::string> IptablesWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> std::ws && in.peek() != EOF;) {
        if (in.peek() == '"') {
            in >> std::quoted(word);
        } else {
            in >> word;
        }
        words.push_back(word);
    }
    return words;
}

std::optional<int> Port(std::string_view text) {
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return port;
}

/// Whether iptables' port or port range ("8001", "1024:65535", ":1023") holds `port`.
bool PortMatches(std::string_view ports, int port) {
    const auto colon = ports.find(':');
    if (colon == std::string_view::npos) {
        return Port(ports) == port;
    }
    const auto low = colon == 0 ? std::optional<int>(0) : Port(ports.substr(0, colon));
    const auto high =
        colon + 1 == ports.size() ? std::optional<int>(65535) : Port(ports.substr(colon + 1));
    return low && high && *low <= port && port <= *high;
}

struct IptablesRule {
    std::string text;
    std::vector<std::string> words;  // after "-A CHAIN"
};

struct IptablesChain {
    std::string policy;  // of a built-in chain
    std::vector<IptablesRule> rules;
};

class IptablesWalk {
  public:
    explicit IptablesWalk(std::string_view rules) {
        std::istringstream in{std::string(rules)};
        for (std::string line; std::getline(in, line);) {
            const std::vector<std::string> words = IptablesWords(line);
            if (words.size() >= 3 && words[0] == "-P") {
                chains_[words[1]].policy = words[2];
            } else if (words.size() >= 2 && words[0] == "-A") {
                chains_[words[1]].rules.push_back({line, {words.begin() + 2, words.end()}});
            }
        }
    }

    Outcome Walk(const std::string& name, const std::string& interface, Dropper& dropper,
                 int depth = 0) const {
        const auto found = chains_.find(name);
        if (found == chains_.end() || depth > MAX_JUMPS) {
            return Outcome::Continue;
        }
        for (const IptablesRule& rule : found->second.rules) {
            std::string target;
            bool isGoto = false;
            if (!Matches(rule.words, interface, target, isGoto)) {
                continue;
            }
            if (target == "ACCEPT") {
                return Outcome::Accept;
            }
            if (target == "DROP" || target == "REJECT") {
                dropper = {name, rule.text};
                return Outcome::Drop;
            }
            if (target == "RETURN") {
                return Outcome::Return;
            }
            if (chains_.count(target) != 0) {
                const Outcome outcome = Walk(target, interface, dropper, depth + 1);
                if (outcome == Outcome::Accept || outcome == Outcome::Drop) {
                    return outcome;
                }
                if (isGoto) {
                    return Outcome::Return;
                }
            }
        }
        if (depth == 0 && found->second.policy == "DROP") {
            dropper = {name, "-P " + name + " DROP"};
            return Outcome::Drop;
        }
        return Outcome::Continue;
    }

  private:
    /// Whether a reply on `interface` matches the words of a rule; its target in `target`.
    static bool Matches(const std::vector<std::string>& words, const std::string& interface,
                        std::string& target, bool& isGoto) {
        bool negated = false;
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::string& word = words[i];
            if (word == "!") {
                negated = true;
                continue;
            }
            const std::string value = i + 1 < words.size() ? words[i + 1] : "";
            std::optional<bool> fits;
            if (word == "-j" || word == "-g") {
                target = value;
                isGoto = word == "-g";
            } else if (word == "-m" || word == "--comment") {
                // A module's own options follow and are judged one by one; a comment is none.
            } else if (word == "-i" || word == "--in-interface") {
                fits = NameMatches(value, interface, '+');
            } else if (word == "-p" || word == "--protocol") {
                fits = value == "udp" || value == "17" || value == "all";
            } else if (word == "--sport" || word == "--source-port") {
                fits = PortMatches(value, UNIT_PORT);
            } else if (word == "--ctstate" || word == "--state") {
                fits = ("," + value + ",").find(",NEW,") != std::string::npos;
            } else {
                return false;  // not judged: taken as not matching
            }
            if (fits && *fits == negated) {
                return false;
            }
            negated = false;
            ++i;
        }
        return true;
    }

    std::map<std::string, IptablesChain> chains_;
};

}  // namespace

bool IsPlainName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
    });
}

FirewallVerdict CheckNftRuleset(const json& ruleset, std::span<const std::string> interfaces) {
    const NftWalk walk(ruleset);
    FirewallVerdict verdict;
    std::vector<std::pair<ChainKey, std::vector<std::string>>> fixes;
    for (const ChainKey& chain : walk.InputChains()) {
        std::vector<std::string> dropped;
        for (const std::string& interface : interfaces) {
            Dropper dropper;
            if (walk.Walk(chain, interface, dropper) == Outcome::Drop) {
                Blocked(verdict.blocking, dropper, interface);
                dropped.push_back(interface);
            }
        }
        if (!dropped.empty()) {
            fixes.emplace_back(chain, std::move(dropped));
        }
    }
    for (const auto& [chain, dropped] : fixes) {
        const std::vector<std::string> names = PlainNames(dropped);
        if (names.empty() || !IsPlainName(std::get<1>(chain)) || !IsPlainName(std::get<2>(chain))) {
            continue;
        }
        std::string set;
        for (const std::string& name : names) {
            set += (set.empty() ? "{ \"" : ", \"") + name + '"';
        }
        verdict.fix += "sudo nft 'insert rule " + ChainText(chain) + " iifname " + set +
                       " } udp sport " + std::to_string(UNIT_PORT) + " accept'\n";
    }
    return verdict;
}

FirewallVerdict CheckIptablesRules(std::string_view rules,
                                   std::span<const std::string> interfaces) {
    const IptablesWalk walk(rules);
    FirewallVerdict verdict;
    for (const std::string& interface : interfaces) {
        Dropper dropper;
        if (walk.Walk("INPUT", interface, dropper) == Outcome::Drop) {
            Blocked(verdict.blocking, dropper, interface);
            if (IsPlainName(interface)) {
                verdict.fix += "sudo iptables -I INPUT -i " + interface + " -p udp --sport " +
                               std::to_string(UNIT_PORT) + " -j ACCEPT\n";
            }
        }
    }
    return verdict;
}

}  // namespace quernet::cli
