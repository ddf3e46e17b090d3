#pragma once
// Which rules of the computer's firewall drop the packets of a discovery run: the units' replies
// coming in, and the probes going out. A reply is UDP from port UNIT_PORT to the port the probe
// came from; connection tracking takes it for a new packet, as a broadcast opens no connection
// that it could belong to, so "established, related" rules do not let it in.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Sockets.h"

namespace quernet::cli {

/// An interface whose packets are checked, with its IPv4 addresses.
struct CheckedInterface {
    std::string name;
    std::vector<Ipv4Address> addresses;
};

/// A rule, or a chain's policy, that drops (or may drop) the packets on some interfaces.
struct BlockingRule {
    std::string chain;  // of the rule: "inet filter input", or "INPUT" for iptables
    std::string rule;   // as the tool writes it, or "policy drop"
    std::vector<std::string> interfaces;
    /// When doctor is not sure that it drops them: the rule it cannot judge (this one, or one
    /// before it that may let them through), its chain, and what of it cannot be judged.
    std::string unsureChain;
    std::string unsureRule;
    std::string unsureWhy;

    bool Sure() const { return unsureRule.empty(); }
};

/// What the firewall does to one kind of packet of a run.
struct PathVerdict {
    std::vector<BlockingRule> blocking;
    /// The commands that let the packets through, one a line; a line that begins with # says
    /// why a command could not be printed. Empty when nothing drops them.
    std::string fix;
};

struct FirewallVerdict {
    std::string error;    // why the rules could not be read; then nothing else is set
    PathVerdict replies;  // the units' replies arriving on the interfaces that a run probes
    PathVerdict probes;   // the probes leaving by the interfaces that refused to send them
};

/// The rule set as `nft -j list ruleset` writes it.
FirewallVerdict CheckNftRuleset(std::string_view json, std::span<const CheckedInterface> probed,
                                std::span<const CheckedInterface> refused);

/// The rules of the filter table as `iptables -S` writes them.
FirewallVerdict CheckIptablesRules(std::string_view rules, std::span<const CheckedInterface> probed,
                                   std::span<const CheckedInterface> refused);

}  // namespace quernet::cli
