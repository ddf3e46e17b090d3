#pragma once
// One event of unitsim's log: a JSON object on one line, which tests and benchmarks read back.
// Bytes from units and senders go in as Latin1ToUtf8 makes them: each byte the character of
// that number.

#include <nlohmann/json.hpp>
#include <string>

namespace quernet::sim {

/// Keys stay in the order they were given.
using LogLine = nlohmann::ordered_json;

/// `line` as one line of ASCII, without a line end: every other character as a \u escape.
std::string LogLineText(const LogLine& line);

}  // namespace quernet::sim
