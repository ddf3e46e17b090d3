#pragma once
// One event of unitsim's log: a JSON object written as one line of ASCII by cli::JsonLine, which
// tests and benchmarks read back. Bytes from units and senders go in as cli::Latin1ToUtf8 makes
// them: each byte the character of that number.

#include "Json.h"

namespace quernet::sim {

/// Keys stay in the order they were given.
using LogLine = cli::Json;

}  // namespace quernet::sim
