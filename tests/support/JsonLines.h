#pragma once
// Program output read back by tests: its lines, and JSON Lines as one JSON value per line. The
// one reader of both; a unit's bytes in a JSON string come back through cli::Utf8ToLatin1.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quernet::test {

/// The lines of `text`, without their line ends; a last line without one counts too.
std::vector<std::string> Lines(std::string_view text);

/// Each line of `text` as a JSON value; throws (nlohmann::json::parse_error) unless every line is
/// exactly one JSON value.
std::vector<nlohmann::json> JsonLines(std::string_view text);

}  // namespace quernet::test
