#pragma once
// The rule set as `nft -j list ruleset` writes it, read as untrusted input: any shape, any depth.
// What nft never writes (a field of another type, a chain without its hook) ends the reading with
// an error that says where; a match or statement doctor does not know is read as one it cannot
// judge.

#include <string_view>

#include "RuleSet.h"

namespace quernet::cli {

RuleSetRead ReadNftRules(std::string_view json);

}  // namespace quernet::cli
