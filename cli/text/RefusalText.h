#pragma once
// An interface that refused during a network operation, in words for people.

#include <string>

#include "NetObserver.h"

namespace quernet::cli {

/// "eth1 (10.0.9.1): sendto failed with error 1 (Operation not permitted)".
std::string RefusalText(const RefusedInterface& refused);

}  // namespace quernet::cli
