#pragma once
// What plan and commission share: the rules of a range's netmask and gateway, which answering
// unit interfaces are chosen, and their order.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"
#include "Discover.h"

namespace quernet::cli {

/// The rules of the netmask and gateway that no address of the range can mend: the netmask's
/// own, and a gateway outside the subnet of the range's first or last address (then of some).
std::vector<std::string> OptionRuleRefusals(const PlanRequest& request);

/// Whether `unit` meets every filter of the request; `ids` are the unit interfaces --id names.
bool Chosen(const FoundUnit& unit, const PlanRequest& request,
            const std::set<const FoundUnit*>& ids);

/// The chosen unit interfaces (of `discovery`) in the order asked for: by ID, by name (then ID),
/// or as they were heard; the find's own order is kept for ties.
void Order(std::vector<const FoundUnit*>& chosen, PlanOrder order, const Discovery& discovery);

}  // namespace quernet::cli
