/*
 * Works out which firewall chains drop a run's packets and writes the commands that let them
 * through. Both public functions parse their tool's listing into the same RuleSet and give Check a
 * writer for that tool's syntax, so the judging is shared. CheckPath then builds one packet per
 * interface, walks it through the base chains of one hook, merges equal findings and asks the
 * writer for a fix. Replies are judged on the input hook for the probed interfaces, probes on the
 * output hook for the refused ones.
 */
#include "Firewall.h"

#include <algorithm>
#include <functional>

#include "FirewallWalk.h"
#include "IptablesRules.h"
#include "NftRules.h"
#include "ShellWord.h"
#include "UnitProtocol.h"

namespace quernet::cli {
namespace {

/// The commands that let the run's packets through `chain` on `names`, whose packets it drops.
using FixWriter =
    std::function<std::string(const FirewallChain& chain, Hook hook, std::span<const std::string>)>;

/// The rule `at` names, or its chain's policy.
std::string RuleText(const RuleSet& rules, const RuleRef& at) {
    // The lookups use at(), so a reference that does not belong to this rule set throws instead of
    // reading out of range.
    const FirewallChain& chain = rules.chains.at(at.chain);
    return at.rule ? chain.rules.at(*at.rule).text : chain.policyText;
}

BlockingRule Describe(const RuleSet& rules, const Outcomes& outcomes) {
    BlockingRule blocking;
    if (outcomes.dropper) {
        blocking.chain = rules.chains.at(outcomes.dropper->chain).Shown();
        blocking.rule = RuleText(rules, *outcomes.dropper);
    }
    // An unjudged rule makes the finding unsure only if the packet may also be accepted. Without
    // that chance the unsure fields stay empty, and Sure() then returns true.
    if (outcomes.accept && outcomes.unjudged) {
        blocking.unsureChain = rules.chains.at(outcomes.unjudged->chain).Shown();
        blocking.unsureRule = RuleText(rules, *outcomes.unjudged);
        blocking.unsureWhy = outcomes.why;
    }
    return blocking;
}

// Interfaces stopped for the same reason share one entry: if one rule drops packets on eth0 and
// eth1, the second call only appends eth1. The unsure fields are compared too, so a sure and an
// unsure finding about one rule stay apart.
void Add(std::vector<BlockingRule>& blocking, BlockingRule rule, const std::string& interface) {
    const auto same = std::find_if(blocking.begin(), blocking.end(), [&](const BlockingRule& b) {
        return b.chain == rule.chain && b.rule == rule.rule && b.unsureChain == rule.unsureChain &&
               b.unsureRule == rule.unsureRule && b.unsureWhy == rule.unsureWhy;
    });
    if (same != blocking.end()) {
        same->interfaces.push_back(interface);
    } else {
        rule.interfaces = {interface};
        blocking.push_back(std::move(rule));
    }
}

PathVerdict CheckPath(const RuleSet& rules, Hook hook, std::span<const CheckedInterface> interfaces,
                      const FixWriter& writer) {
    std::vector<Packet> packets;
    packets.reserve(interfaces.size());
    for (const CheckedInterface& interface : interfaces) {
        packets.push_back(hook == Hook::Input ? Packet::Reply(interface.name, interface.addresses)
                                              : Packet::Probe(interface.name, interface.addresses));
    }
    // One walk per packet, so that each chain is walked once for it whichever base chain calls.
    std::vector<FirewallWalk> walks;
    // walks[i] belongs to interfaces[i]; the loop below relies on this shared index to name the
    // interface.
    walks.reserve(packets.size());
    for (const Packet& packet : packets) {
        walks.emplace_back(rules, packet);
    }
    PathVerdict verdict;
    // A drop in one base chain does not end the search, because an accept in one nftables base
    // chain does not stop a later one from dropping the packet. Each chain that drops needs its
    // own fix.
    for (const BaseChain& base : rules.bases) {
        if (base.hook != hook) {
            continue;
        }
        std::vector<std::string> dropped;
        for (std::size_t i = 0; i < walks.size(); ++i) {
            const Outcomes outcomes = walks[i].Base(base);
            if (outcomes.drop) {
                Add(verdict.blocking, Describe(rules, outcomes), interfaces[i].name);
                dropped.push_back(interfaces[i].name);
            }
        }
        if (!dropped.empty()) {
            // The fix goes into the base chain even when the dropping rule sits in a chain called
            // from it, so the packet is accepted before any jump.
            verdict.fix += writer(rules.chains.at(base.chain), hook, dropped);
        }
    }
    return verdict;
}

FirewallVerdict Check(const RuleSetRead& read, std::span<const CheckedInterface> probed,
                      std::span<const CheckedInterface> refused, const FixWriter& writer) {
    // Both path verdicts stay empty here, so callers must look at the error before taking an empty
    // list to mean that nothing is dropped.
    if (!read.error.empty()) {
        return {read.error, {}, {}};
    }
    return {{},
            CheckPath(read.rules, Hook::Input, probed, writer),
            CheckPath(read.rules, Hook::Output, refused, writer)};
}

/// "udp sport 8001" for replies coming in, "udp dport 8001" for probes going out.
std::string PortWords(Hook hook, const char* source, const char* destination) {
    return std::string(hook == Hook::Input ? source : destination) + ' ' +
           std::to_string(UNIT_PORT);
}

std::string Unprintable(const char* what, const std::string& name, Hook hook) {
    return NotPrinted(what, name,
                      std::string("let UDP ") + (hook == Hook::Input ? "from" : "to") + " port " +
                          std::to_string(UNIT_PORT) + (hook == Hook::Input ? " in" : " out") +
                          " there") +
           '\n';
}

/// What nft takes as a table or chain name without quotes.
bool IsNftIdentifier(std::string_view name) {
    // The cast matters because isalpha is undefined for negative char values.
    return IsPlainName(name) && std::isalpha(static_cast<unsigned char>(name.front())) != 0;
}

// Writes one rule for all the names. For eth0 and eth1 on "inet filter input" it is: insert rule
// inet filter input iifname { "eth0", "eth1" } udp sport 8001 accept.
std::string NftFix(const FirewallChain& chain, Hook hook, std::span<const std::string> names) {
    if (!IsNftIdentifier(chain.table) || !IsNftIdentifier(chain.name)) {
        return Unprintable("the name of chain", chain.Shown(), hook);
    }
    std::string set;
    std::string unprintable;
    for (const std::string& name : names) {
        // nft's strings end at a double quote; nothing in them escapes one.
        if (IsPrintableName(name) && name.find('"') == std::string::npos) {
            set += (set.empty() ? "{ \"" : ", \"") + name + '"';
        } else {
            unprintable += Unprintable("the interface name", name, hook);
        }
    }
    // With no usable name there is no set to match on, so only the notes are returned.
    if (set.empty()) {
        return unprintable;
    }
    // "insert" puts the rule at the head of the chain, ahead of the one that drops; "add" would
    // put it behind.
    const std::string rule = "insert rule " + chain.Shown() +
                             (hook == Hook::Input ? " iifname " : " oifname ") + set + " } " +
                             PortWords(hook, "udp sport", "udp dport") + " accept";
    return "sudo nft " + ShellWord(rule) + '\n' + unprintable;
}

// Writes a command per name, as -i and -o take a single interface. A name that cannot be printed
// gets a note, and the others still get their commands.
std::string IptablesFix(const FirewallChain& chain, Hook hook, std::span<const std::string> names) {
    std::string fix;
    for (const std::string& name : names) {
        if (!IsPrintableName(name)) {
            fix += Unprintable("the interface name", name, hook);
            continue;
        }
        fix += "sudo iptables -I " + ShellWord(chain.name) +
               (hook == Hook::Input ? " -i " : " -o ") + ShellWord(name) + " -p udp " +
               PortWords(hook, "--sport", "--dport") + " -j ACCEPT\n";
    }
    return fix;
}

}  // namespace

FirewallVerdict CheckNftRuleset(std::string_view json, std::span<const CheckedInterface> probed,
                                std::span<const CheckedInterface> refused) {
    return Check(ReadNftRules(json), probed, refused, NftFix);
}

// The listing and the fix both leave out -t, so both concern iptables' default table, filter.
FirewallVerdict CheckIptablesRules(std::string_view rules, std::span<const CheckedInterface> probed,
                                   std::span<const CheckedInterface> refused) {
    return Check(ReadIptablesRules(rules), probed, refused, IptablesFix);
}

}  // namespace quernet::cli
