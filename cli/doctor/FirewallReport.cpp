/*
 * Lists the firewall's rules with nft, or with iptables when nft cannot be started, and passes the
 * output to the matching checker. The verdict is filled in only after a run that ended in time,
 * within the output cap and with status 0.
 */
#include "FirewallReport.h"

#include <vector>

namespace quernet::cli {

FirewallReport ReadFirewall(Host& host, std::span<const CheckedInterface> probed,
                            std::span<const CheckedInterface> refused) {
    FirewallReport firewall;
    if (!host.IsSuperuser()) {
        firewall.look = FirewallLook::NotSuperuser;
        return firewall;
    }
    const RunLimits limits{FIREWALL_TOOL_TIME, FIREWALL_TOOL_OUTPUT};
    const std::vector<std::string> nft{"nft", "-j", "list", "ruleset"};
    ProgramRun run = host.Run(nft, limits);
    firewall.tool = "nft";
    // Only a failure to start leads to iptables; an nft that starts and then fails is reported as
    // the failure.
    if (!run.started) {
        const std::vector<std::string> iptables{"iptables", "-S"};
        run = host.Run(iptables, limits);
        firewall.tool = "iptables";
    }
    if (!run.started) {
        firewall.look = FirewallLook::NoTool;
        return firewall;
    }
    // Failed holds for each branch below except a listing that was read without error.
    firewall.look = FirewallLook::Failed;
    // The limits are tested before the status, so a run that hit one is reported by that limit.
    if (run.timedOut) {
        firewall.error =
            "it did not finish within " + std::to_string(FIREWALL_TOOL_TIME.count()) + " s";
    } else if (run.overflowed) {
        firewall.error =
            "it wrote more than " + std::to_string(FIREWALL_TOOL_OUTPUT >> 20) + " MiB";
    } else if (run.status != 0) {
        // Only the first line of the error output is kept; without a newline, find gives npos and
        // substr keeps it all.
        firewall.error = run.err.empty() ? "it ended with status " + std::to_string(run.status)
                                         : run.err.substr(0, run.err.find('\n'));
    } else {
        firewall.verdict = firewall.tool == "nft" ? CheckNftRuleset(run.out, probed, refused)
                                                  : CheckIptablesRules(run.out, probed, refused);
        firewall.error = firewall.verdict.error;
        firewall.look = firewall.error.empty() ? FirewallLook::Looked : FirewallLook::Failed;
    }
    return firewall;
}

}  // namespace quernet::cli
