// Arbitrary bytes as the rule set nft -j writes and as the rules iptables -S writes, checked for
// interfaces with hostile names: reading ends in a verdict or an error that says why, never in a
// crash; every rule named drops on interfaces that were checked; every fix line is a command a
// terminal shows as it is, or says why one cannot be printed. Aborts on the first broken property.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Firewall.h"
#include "ShownText.h"

namespace {

using quernet::cli::BlockingRule;
using quernet::cli::CheckedInterface;
using quernet::cli::FirewallVerdict;
using quernet::cli::PathVerdict;

void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

/// Names as the fixtures use them, and names a fix must quote or must not print.
const std::vector<CheckedInterface> INTERFACES{
    {"lo", {0x7F000001}}, {"eth0", {0x0A000001}}, {"eth1", {0x0A000901, 0x0A000902}},
    {"it's", {}},         {"a\"b", {}},           {"eth\x1b]52;c;QQ==\x07", {0xC0A80105}}};

bool Checked(const std::string& name) {
    return std::any_of(INTERFACES.begin(), INTERFACES.end(),
                       [&](const CheckedInterface& interface) { return interface.name == name; });
}

/// Printable ASCII only: what a person can read and paste back byte for byte.
bool IsPlainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c < '\x7F'; });
}

void CheckPath(const PathVerdict& path) {
    Check(path.blocking.empty() == path.fix.empty(), "a fix exactly where something drops");
    for (const BlockingRule& rule : path.blocking) {
        Check(!rule.chain.empty() && !rule.rule.empty(), "a dropping rule is named");
        Check(!rule.interfaces.empty(), "a dropping rule names its interfaces");
        Check(std::all_of(rule.interfaces.begin(), rule.interfaces.end(), Checked),
              "only checked interfaces are dropped on");
        Check(rule.Sure() || (!rule.unsureChain.empty() && !rule.unsureWhy.empty()),
              "an unsure verdict names its rule and why");
    }
    Check(path.fix.empty() || path.fix.back() == '\n', "a fix is whole lines");
    for (std::size_t at = 0; at < path.fix.size();) {
        const std::size_t end = path.fix.find('\n', at);
        const std::string_view line = std::string_view{path.fix}.substr(at, end - at);
        if (line.starts_with("sudo ")) {
            Check(IsPlainAscii(line), "a command is printable ASCII");
        } else {
            Check(line.starts_with("# not printed: "), "a fix line is a command or says why not");
            Check(quernet::cli::ShownUtf8(line) == line, "a name not printed is shown safely");
        }
        at = end + 1;
    }
}

void CheckVerdict(const FirewallVerdict& verdict) {
    if (!verdict.error.empty()) {
        Check(verdict.replies.blocking.empty() && verdict.probes.blocking.empty(),
              "nothing is judged from rules that could not be read");
        return;
    }
    CheckPath(verdict.replies);
    CheckPath(verdict.probes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::span<const CheckedInterface> interfaces = INTERFACES;
    CheckVerdict(quernet::cli::CheckNftRuleset(bytes, interfaces, interfaces));
    CheckVerdict(quernet::cli::CheckIptablesRules(bytes, interfaces, interfaces));
    return 0;
}
