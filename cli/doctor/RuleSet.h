#pragma once
// A firewall's rules as doctor judges them, whichever tool wrote them: chains of rules, each a
// few tests of a packet and what the rule does when they all hold, and the base chains that the
// kernel runs at the input and output hooks. The nft and iptables readers make it, FirewallWalk
// follows it for one packet.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quernet::cli {

/// What a test asks of a packet.
enum class PacketField {
    // Names: the packet's value is a name (with its aliases), the test's names are patterns.
    InInterface,      // the interface it arrives on; no value at the output hook
    OutInterface,     // the interface it leaves by; no value at the input hook
    Protocol,         // "udp", "17"
    Family,           // "ipv4", "ip"
    ConnectionState,  // "new"
    PacketType,       // "host"
    AddressType,      // of its destination: "local", "broadcast"
    Fragment,         // "whole"
    // Numbers: the packet's value lies in ranges, the test's values are ranges.
    SourcePort,
    DestinationPort,
    SourceAddress,
    DestinationAddress,
    // A header that a UDP datagram over IPv4 does not have: the test never holds, negated or not.
    OtherHeader,
    // Anything doctor cannot judge (a mark, a rate limit, a lookup): it may hold or not.
    Unjudged,
};

/// A name that a test compares with; `prefix`: it had a trailing wildcard.
struct NamePattern {
    std::string text;
    bool prefix = false;
};

struct NumberRange {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
};

/// One test of a rule: the field is one of `names` or in one of `ranges` (`negated`: is not).
struct PacketTest {
    PacketField field = PacketField::Unjudged;
    bool negated = false;
    std::vector<NamePattern> names;
    std::vector<NumberRange> ranges;
    std::string unjudged;  // for Unjudged: what it asks, in the tool's words ("meta mark")
};

enum class RuleAction {
    Continue,  // no verdict: the next rule follows
    Accept,
    Drop,  // reject too
    Return,
    Jump,
    Goto,
    Unknown,  // a verdict doctor cannot judge (a queue to a program): it may accept or drop
};

struct FirewallRule {
    std::string text;               // as the tool writes it
    std::vector<PacketTest> tests;  // all must hold for the action
    RuleAction action = RuleAction::Continue;
    std::size_t target = 0;  // the chain of Jump and Goto
    std::string unknown;     // for Unknown: the verdict, in the tool's words
};

struct FirewallChain {
    std::string family;  // nft's family; empty for iptables
    std::string table;
    std::string name;
    std::vector<FirewallRule> rules;
    std::string policyText;  // as the tool writes a policy of drop: "policy drop", "-P INPUT DROP"

    /// As the tool names it: "inet filter input", or "INPUT" for iptables.
    std::string Shown() const { return family.empty() ? name : family + ' ' + table + ' ' + name; }
};

enum class Hook { Input, Output };

/// A chain that the kernel runs at a hook, for IPv4.
struct BaseChain {
    std::size_t chain = 0;
    Hook hook = Hook::Input;
    std::int64_t priority = 0;
    bool policyDrop = false;
};

struct RuleSet {
    std::vector<FirewallChain> chains;
    std::vector<BaseChain> bases;  // in the order the kernel runs them at each hook
};

/// A rule set, or why it could not be read.
struct RuleSetRead {
    RuleSet rules;
    std::string error;  // empty when read
};

/// Whether `word`, as a reader found it, is one of `words`.
inline bool IsOneOf(std::string_view word, std::span<const char* const> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return word == w; });
}

}  // namespace quernet::cli
