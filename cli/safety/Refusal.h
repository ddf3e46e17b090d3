#pragma once
// What set, apply and plan refuse before anything is sent, and --force, which lets a refusal
// pass by its name and says so: the address rules and the in-use check.

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "AddressRules.h"
#include "Change.h"

namespace quernet::cli {

/// What a refusal names, and --force takes: "netmask-contiguous", ...
std::string_view RuleName(AddressRule rule);
/// The name of the in-use check.
inline constexpr std::string_view IN_USE = "address-in-use";
/// Every name --force takes, the rules' in their order, then IN_USE.
std::vector<std::string> ForceNames();
/// One line per name --force takes, with what its rule asks, for --help.
std::string RulesHelp();

struct Refusal {
    std::string where;      // "quernet-cli: set", or a place in a plan: "plan.csv:3:10"
    std::string_view rule;  // a RuleName, or IN_USE
    std::string text;       // what is wrong, shown safely
};

/// The column of a plan line that a refusal is about.
enum class AddressField { Ip, Netmask, Gateway };

/// `source` (a subcommand's "quernet-cli: set", or a plan's shown path) with the line and column
/// of the field where a plan gives it.
std::string Place(std::string_view source, const Change& change, AddressField field);

/// The address rules the changes break (none with DHCP), each placed at its field.
std::vector<Refusal> RuleRefusals(std::span<const Change> changes, std::string_view source);

/// The refusal text of a rule for these addresses: "the netmask 255.0.255.0 is not contiguous".
std::string RuleText(AddressRule rule, const FixedSetting& setting);

/// Tells each refusal on `err`: as passed where `forced` names its rule, else with the --force
/// that would pass it. True when one is not passed.
bool TellRefusals(std::ostream& err, std::span<const Refusal> refusals,
                  std::span<const std::string> forced);

}  // namespace quernet::cli
