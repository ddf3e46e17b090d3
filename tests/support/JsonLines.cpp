/*
 * Cuts program output at its newlines and parses each piece as JSON, so an empty line in the
 * middle makes JsonLines throw.
 */
#include "JsonLines.h"

namespace quernet::test {

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        // Without a newline end is npos, and end + 1 would wrap to 0 and loop forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

std::vector<nlohmann::json> JsonLines(std::string_view text) {
    std::vector<nlohmann::json> values;
    for (const std::string& line : Lines(text)) {
        values.push_back(nlohmann::json::parse(line));
    }
    return values;
}

}  // namespace quernet::test
