#pragma once
// The plan that apply and audit read: CSV with the columns id, dhcp, ip, netmask, gateway and an
// optional idx in any order, one new configuration per unit interface; other columns (name and
// via, which find and plan write, or a spreadsheet user's notes) are let be.

#include <string>
#include <string_view>
#include <vector>

#include "Change.h"
#include "Csv.h"

namespace quernet::cli {

struct PlanError {
    TextPosition at;
    std::string message;  // names the column
};

struct Plan {
    std::vector<Change> changes;    // to be used only when there is no error
    std::vector<PlanError> errors;  // every one found, in the order of the text
};

/// Reads and checks a whole plan: each line on its own as "Send" checks an entry, then the
/// lines together (an ID given twice, a fixed address given twice).
Plan ReadPlan(std::string_view text);

}  // namespace quernet::cli
