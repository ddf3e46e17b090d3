#pragma once
// Output for programs: JSON Lines.

#include <nlohmann/json.hpp>
#include <string>

namespace quernet::cli {

/// Objects keep their keys in the order they were given.
using Json = nlohmann::ordered_json;

/// One line of JSON, whatever bytes the strings hold, in ASCII with every control escaped.
std::string JsonLine(const Json& value);

}  // namespace quernet::cli
