#pragma once
// The rules of the filter table as `iptables -S` writes them, read as untrusted input. A line that
// is not a policy, chain or rule ends the reading with an error that names it; a match doctor
// does not know is read as one it cannot judge.

#include <string_view>

#include "RuleSet.h"

namespace quernet::cli {

RuleSetRead ReadIptablesRules(std::string_view rules);

}  // namespace quernet::cli
