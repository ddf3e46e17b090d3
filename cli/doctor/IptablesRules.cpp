/*
 * Turns the text that `iptables -S` prints for the filter table into a RuleSet that a packet can
 * be walked through. Reading takes two passes: the first goes over the lines, gives chains their
 * indexes, notes policies and sets rules aside; the second reads those rules, when the chain names
 * that jumps may use are known. The options of a rule become PacketTests and its target becomes
 * the action. A line of the wrong shape ends the reading with an error, while an unfamiliar option
 * or -j target is kept as something that cannot be judged.
 */
#include "IptablesRules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <iomanip>
#include <map>
#include <optional>
#include <sstream>
#include <utility>

#include "AddressEntry.h"

namespace quernet::cli {
namespace {

/// Targets that do their work and let the packet go on to the next rule.
const std::array PASSING_TARGETS{
    "LOG",  "NFLOG", "ULOG", "MARK",   "CONNMARK", "CT",    "TRACE",    "NOTRACK", "CLASSIFY",
    "DSCP", "TOS",   "TTL",  "TCPMSS", "SET",      "AUDIT", "CHECKSUM", "SECMARK", "CONNSECMARK"};
/// Matches of the headers of protocols other than UDP.
const std::array OTHER_PROTOCOLS{"tcp", "icmp", "sctp", "dccp", "udplite"};

/// The words of one line, with its double-quoted texts (comments) as one word each.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    // Blanks are skipped first, so that peek sees the start of a word or the end of the line. A
    // quoted "" gives an empty word, which Read and ReadRule refuse as the name of a chain or
    // target.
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

std::string Lower(std::string text) {
    // std::tolower is undefined for negative values, which a plain char above 127 may be; hence
    // the detour through unsigned char.
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return text;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    // An empty text gives no parts and a separator at the end adds none, but "a,,b" keeps its
    // empty middle part.
    for (std::string part; std::getline(in, part, separator);) {
        parts.push_back(part);
    }
    return parts;
}

std::optional<std::uint64_t> Decimal(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "80x" stops before its end and a value beyond 64 bits
    // reports an error, so both give nothing.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

/// A port or a port range: "8001", "1024:65535", ":1023", "1024:".
std::optional<NumberRange> Ports(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        const auto port = Decimal(text);
        return port ? std::optional(NumberRange{*port, *port}) : std::nullopt;
    }
    // An open side takes the end of the port space: ":1023" becomes 0 to 1023 and "1024:" becomes
    // 1024 to 65535. A side that is there but is not a number voids the whole range.
    const auto low = colon == 0 ? std::optional<std::uint64_t>(0) : Decimal(text.substr(0, colon));
    const auto high = colon + 1 == text.size() ? std::optional<std::uint64_t>(65535)
                                               : Decimal(text.substr(colon + 1));
    return low && high ? std::optional(NumberRange{*low, *high}) : std::nullopt;
}

std::optional<std::uint32_t> Address(std::string_view text) {
    const auto entry = ParseAddressEntry(text);
    return entry ? FullAddress(*entry) : std::nullopt;
}

/// An address with its prefix length or netmask: "10.0.0.0/8", "10.0.0.0/255.0.0.0", "10.0.0.1".
std::optional<NumberRange> Network(std::string_view text) {
    const auto slash = text.find('/');
    // Without a slash, substr gets npos as its length and takes the whole text.
    const auto address = Address(text.substr(0, slash));
    if (!address) {
        return std::nullopt;
    }
    std::uint32_t mask = 0xFFFFFFFF;
    if (slash != std::string_view::npos) {
        const std::string_view suffix = text.substr(slash + 1);
        if (const auto length = Decimal(suffix); length && *length <= 32) {
            // Shifting a 32-bit value by 32 is undefined, so length 0 is set apart. Length 8
            // shifts by 24 and gives 0xFF000000.
            mask = *length == 0 ? 0 : 0xFFFFFFFF << (32 - *length);
        } else if (const auto netmask = Address(suffix)) {
            mask = *netmask;
        } else {
            return std::nullopt;
        }
    }
    return NumberRange{*address & mask, (*address & mask) | ~mask};
}

PacketTest NamesTest(PacketField field, const std::vector<std::string>& names) {
    PacketTest test;
    test.field = field;
    for (const std::string& name : names) {
        // `false`: the name has to match as a whole, not as a prefix.
        test.names.push_back({name, false});
    }
    return test;
}

/// An interface name of a rule: a trailing + matches any rest.
PacketTest InterfaceTest(PacketField field, std::string name) {
    // "eth+" is kept as the prefix "eth"; a lone "+" leaves the empty prefix, with which any name
    // starts.
    const bool prefix = name.ends_with('+');
    if (prefix) {
        name.pop_back();
    }
    PacketTest test;
    test.field = field;
    test.names.push_back({std::move(name), prefix});
    return test;
}

/// A test doctor cannot judge; `words` as the tool writes it.
PacketTest Unjudged(const std::string& words) {
    PacketTest test;
    test.unjudged = "it depends on " + words;
    return test;
}

// One unreadable part makes the whole list unjudged. Leaving that part out would give a test that
// covers fewer values than the rule names.
PacketTest RangesTest(PacketField field, const std::vector<std::optional<NumberRange>>& ranges,
                      const std::string& words) {
    PacketTest test;
    test.field = field;
    for (const auto& range : ranges) {
        if (!range) {
            return Unjudged(words);
        }
        test.ranges.push_back(*range);
    }
    return test;
}

// Has neither names nor ranges: that the header belongs to another protocol is the whole test.
PacketTest OtherHeader() {
    PacketTest test;
    test.field = PacketField::OtherHeader;
    return test;
}

// A rule set aside by the first pass of Read. It owns its words, because those of the line are
// gone when the second pass comes.
struct PendingRule {
    std::size_t chain = 0;
    // counted from 1, for error messages
    std::size_t line = 0;
    std::string text;
    std::vector<std::string> words;  // after "-A CHAIN"
};

// Serves one reading: Read moves rules_ out at its end, while chains_ still holds indexes into it.
class IptablesReader {
  public:
    RuleSetRead Read(std::string_view text);

  private:
    std::size_t Chain(const std::string& name);
    /// The rule of `pending` with its tests and target; false with error_ set when it is not one.
    bool ReadRule(const PendingRule& pending);
    /// The test of the option at `words[i]`; `i` moves past its values.
    /// The test of the option at `words[i]` (none for a comment); `i` moves past its values.
    static std::optional<PacketTest> OptionTest(const std::vector<std::string>& words,
                                                std::size_t& i, const std::string& module);

    RuleSet rules_;
    // name to index in rules_.chains; unlike a pointer, an index stays valid when that vector
    // grows
    std::map<std::string, std::size_t> chains_;
    std::string error_;
};

// Finds the chain or adds it, so a chain may be named by -P, -N and -A in whatever order and more
// than once. The size before the push is the index of the new chain. The family stays empty, as
// `iptables -S` names none.
std::size_t IptablesReader::Chain(const std::string& name) {
    const auto [found, added] = chains_.try_emplace(name, rules_.chains.size());
    if (added) {
        rules_.chains.push_back({{}, "filter", name, {}, "-P " + name + " DROP"});
    }
    return found->second;
}

RuleSetRead IptablesReader::Read(std::string_view text) {
    std::vector<PendingRule> pending;
    std::map<std::string, bool> policies;  // of the built-in chains: drop
    std::istringstream in{std::string(text)};
    std::size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before blank lines and # lines are skipped, so that errors name the line as it
        // stands in the text.
        ++number;
        const std::vector<std::string> words = Words(line);
        const std::string where = "line " + std::to_string(number);
        if (words.empty() || words[0].starts_with('#')) {
            continue;
        }
        if (words.size() >= 2 && words[1].empty()) {
            return {{}, where + " names a chain without a name"};
        }
        // A policy other than these two, or a further word after it, fails this test and ends in
        // the error below.
        if (words[0] == "-P" && words.size() == 3 && (words[2] == "ACCEPT" || words[2] == "DROP")) {
            Chain(words[1]);
            policies[words[1]] = words[2] == "DROP";
        } else if (words[0] == "-N" && words.size() == 2) {
            Chain(words[1]);
        } else if (words[0] == "-A" && words.size() >= 2) {
            // The chain gets its index now but the rule waits, since it may jump to a chain that a
            // later line declares.
            pending.push_back({Chain(words[1]), number, line, {words.begin() + 2, words.end()}});
        } else {
            return {{}, where + " is not a policy (-P CHAIN ACCEPT|DROP), chain (-N) or rule (-A)"};
        }
    }
    for (const PendingRule& rule : pending) {
        if (!ReadRule(rule)) {
            return {{}, error_};
        }
    }
    // A packet starts in these two chains; others are reached by jumps. policies[name] creates
    // false for a chain without a -P line, which stands for accept.
    for (const auto& [name, hook] : {std::pair{"INPUT", Hook::Input}, {"OUTPUT", Hook::Output}}) {
        if (const auto found = chains_.find(name); found != chains_.end()) {
            rules_.bases.push_back({found->second, hook, 0, policies[name]});
        }
    }
    return {std::move(rules_), {}};
}

bool IptablesReader::ReadRule(const PendingRule& pending) {
    const std::vector<std::string>& words = pending.words;
    const std::string where = "line " + std::to_string(pending.line);
    FirewallRule rule;
    rule.text = pending.text;
    // the latest -m, on which the meaning of later options depends
    std::string module;
    std::string target;
    bool isGoto = false;
    bool negated = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "!") {
            negated = true;
            continue;
        }
        // Reading has to stop at the target: the "--reject-with" after "-j REJECT" would otherwise
        // become a test that cannot be judged.
        if (word == "-j" || word == "--jump" || word == "-g" || word == "--goto") {
            if (i + 1 >= words.size() || words[i + 1].empty()) {
                error_ = where + " has " + word + " without a target";
                return false;
            }
            target = words[i + 1];
            isGoto = word == "-g" || word == "--goto";
            break;  // what follows are the target's own options
        }
        if (word == "-m" || word == "--match") {
            module = i + 1 < words.size() ? words[++i] : "";
            continue;
        }
        if (word == "-c" || word == "--set-counters") {
            // Two values follow, packets and bytes: `i` lands on the second and the loop steps
            // past it.
            i += 2;
            continue;
        }
        if (std::optional<PacketTest> test = OptionTest(words, i, module)) {
            test->negated = negated;
            rule.tests.push_back(std::move(*test));
        }
        // A ! holds for the option after it, not for those that follow, even when that option gave
        // no test.
        negated = false;
    }
    if (target == "ACCEPT") {
        rule.action = RuleAction::Accept;
    } else if (target == "DROP" || target == "REJECT") {
        // REJECT also answers the sender, but in both cases the packet does not get through.
        rule.action = RuleAction::Drop;
    } else if (target == "RETURN") {
        rule.action = RuleAction::Return;
    } else if (const auto chain = chains_.find(target); chain != chains_.end()) {
        // Chains are looked up before PASSING_TARGETS, so a chain named like one of those targets
        // is followed as a chain.
        rule.action = isGoto ? RuleAction::Goto : RuleAction::Jump;
        rule.target = chain->second;
    } else if (isGoto) {
        // -g takes a chain, so an unknown name is an error here; after -j it may be the target of
        // an extension.
        error_ = where + " goes to " + target + ", which is not a chain";
        return false;
    } else if (!target.empty() && !IsOneOf(target, PASSING_TARGETS)) {
        rule.action = RuleAction::Unknown;
        rule.unknown = "it depends on its target " + target;
    }
    // A rule without a target, or with a passing one, took no branch above and keeps the action a
    // FirewallRule starts with.
    rules_.chains[pending.chain].rules.push_back(std::move(rule));
    return true;
}

std::optional<PacketTest> IptablesReader::OptionTest(const std::vector<std::string>& words,
                                                     std::size_t& i, const std::string& module) {
    // Refers to the word itself, so it stays right when `i` moves on below.
    const std::string& option = words[i];
    if (option == "-f" || option == "--fragment") {
        return NamesTest(PacketField::Fragment, {"fragment"});
    }
    if (option == "--syn") {
        return OtherHeader();
    }
    // Handled before values are gathered: a comment such as "-x" or "!" would otherwise be taken
    // for the next option.
    if (option == "--comment") {
        ++i;  // one word, quoted when it has blanks
        return std::nullopt;
    }
    // Every other option takes the words up to the next option as its value.
    std::string value;
    // The value ends at a word that starts with - or at a !, which belongs to the option after it.
    std::size_t end = i + 1;
    for (; end < words.size() && !words[end].starts_with('-') && words[end] != "!"; ++end) {
        value += (value.empty() ? "" : " ") + words[end];
    }
    const std::string text =
        (module.empty() ? "" : "-m " + module + ' ') + option + (value.empty() ? "" : ' ' + value);
    // Now at the last value, or still at the option when it has none; the loop in ReadRule steps
    // on from there.
    i = end - 1;
    if (option == "-i" || option == "--in-interface") {
        return InterfaceTest(PacketField::InInterface, value);
    }
    if (option == "-o" || option == "--out-interface") {
        return InterfaceTest(PacketField::OutInterface, value);
    }
    if (option == "-p" || option == "--protocol") {
        PacketTest test = NamesTest(PacketField::Protocol, {Lower(value)});
        if (test.names.front().text == "all") {
            test.names.front() = {"", true};  // the empty prefix: any protocol
        }
        return test;
    }
    if (option == "-s" || option == "--source" || option == "-d" || option == "--destination") {
        const bool source = option == "-s" || option == "--source";
        std::vector<std::optional<NumberRange>> ranges;
        for (const std::string& network : Split(value, ',')) {
            ranges.push_back(Network(network));
        }
        return RangesTest(source ? PacketField::SourceAddress : PacketField::DestinationAddress,
                          ranges, text);
    }
    // Has to come before the ports: "-m tcp --dport 22" would otherwise never be told from a port
    // of UDP. Options such as -s or -i are settled above, whatever module came before them.
    if (IsOneOf(module, OTHER_PROTOCOLS) || option == "--icmp-type") {
        return OtherHeader();
    }
    const bool source = option == "--sport" || option == "--source-port" || option == "--sports" ||
                        option == "--source-ports";
    const bool destination = option == "--dport" || option == "--destination-port" ||
                             option == "--dports" || option == "--destination-ports";
    // multiport serves other protocols too; the -p test of the same rule keeps those apart, as the
    // tests of a rule must hold together. Its "--ports", which looks at both sides, is in neither
    // list and ends as unjudged.
    if ((module == "udp" || module == "multiport") && (source || destination)) {
        std::vector<std::optional<NumberRange>> ranges;
        for (const std::string& ports : Split(value, ',')) {
            ranges.push_back(Ports(ports));
        }
        return RangesTest(source ? PacketField::SourcePort : PacketField::DestinationPort, ranges,
                          text);
    }
    // "NEW,ESTABLISHED" becomes "new" and "established", the spelling that nft uses for the same
    // states.
    if (option == "--ctstate" || option == "--state") {
        return NamesTest(PacketField::ConnectionState, Split(Lower(value), ','));
    }
    if (option == "--dst-type") {
        return NamesTest(PacketField::AddressType, Split(Lower(value), ','));
    }
    if (option == "--pkt-type") {
        return NamesTest(PacketField::PacketType, {Lower(value)});
    }
    return Unjudged(text);
}

}  // namespace

RuleSetRead ReadIptablesRules(std::string_view rules) {
    return IptablesReader().Read(rules);
}

}  // namespace quernet::cli
