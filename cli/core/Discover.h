#pragma once
// One discovery run of a subcommand, each unit interface with where its reply came from.

#include <cstddef>
#include <vector>

#include "Discovery.h"
#include "FoundUnit.h"
#include "Session.h"

namespace quernet::cli {

/// One discovery run's unit interfaces, in the window's order.
struct Discovery {
    FindResult result = FindResult::Failed;
    std::vector<FoundUnit> units;
    std::vector<std::size_t> heard;  // for each unit interface, how many were heard before it
};

/// The caller's onRow, if any, hears each row too.
Discovery Discover(Session& session, FindOptions options);

}  // namespace quernet::cli
