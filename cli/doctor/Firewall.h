#pragma once
// Which input rules of the computer's firewall drop the units' replies. A reply is UDP from port
// UNIT_PORT to the port the probe came from; connection tracking takes it for a new packet, as
// a broadcast opens no connection that it could belong to, so "established, related" rules do
// not let it in.

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quernet::cli {

/// A rule, or a chain's policy, that drops the replies arriving on some interfaces.
struct BlockingRule {
    std::string chain;                    // "inet filter input", or "INPUT" for iptables
    std::string rule;                     // as the tool writes it, or "policy drop"
    std::vector<std::string> interfaces;  // whose replies it drops
};

struct FirewallVerdict {
    std::vector<BlockingRule> blocking;
    /// The commands that let the replies in, one a line; empty when nothing drops them.
    std::string fix;
};

/// Whether `name` may go into a printed command as it is: letters, digits and ._- only, nothing
/// a shell or nft would read as more.
bool IsPlainName(std::string_view name);

/// The rule set as `nft -j list ruleset` writes it, checked for replies that arrive on each of
/// `interfaces`. A match this check cannot judge (an address, a mark) counts as not matching.
FirewallVerdict CheckNftRuleset(const nlohmann::json& ruleset,
                                std::span<const std::string> interfaces);

/// The rules as `iptables -S` writes them (filter table), checked in the same way.
FirewallVerdict CheckIptablesRules(std::string_view rules, std::span<const std::string> interfaces);

}  // namespace quernet::cli
