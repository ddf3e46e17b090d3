#pragma once
// The machine's interface table: every interface, and each of its IPv4 addresses.

#include <vector>

#include "ErrorOr.h"
#include "InterfaceChoice.h"

namespace quernet {

/// Every interface once without an address, then every IPv4 address of each, in the kernel's
/// order; or the error number of the failed query.
ErrorOr<std::vector<InterfaceEntry>> ReadInterfaceTable();

}  // namespace quernet
