#pragma once
// The computer's firewall as doctor reads it: with nft, else iptables, each run within a time
// limit and an output cap, and what it does to the packets of a discovery run.

#include <chrono>
#include <cstddef>
#include <span>
#include <string>

#include "Firewall.h"
#include "Host.h"

namespace quernet::cli {

/// How long nft or iptables may take to list the rules, and how much it may write: a rule set
/// of a hundred thousand rules is a few megabytes.
inline constexpr std::chrono::seconds FIREWALL_TOOL_TIME{5};
inline constexpr std::size_t FIREWALL_TOOL_OUTPUT = std::size_t{16} << 20;

enum class FirewallLook {
    Looked,
    NotSuperuser,  // the rules need root to be read
    NoTool,        // neither nft nor iptables is installed
    Failed,        // the tool failed, did not finish, or wrote what cannot be read
};

struct FirewallReport {
    FirewallLook look = FirewallLook::NotSuperuser;
    std::string tool;   // "nft" or "iptables"
    std::string error;  // why it failed, in words
    FirewallVerdict verdict;
};

/// Reads the rules and checks the replies on `probed` and the probes on `refused`.
FirewallReport ReadFirewall(Host& host, std::span<const CheckedInterface> probed,
                            std::span<const CheckedInterface> refused);

}  // namespace quernet::cli
