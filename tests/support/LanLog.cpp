/*
 * Reads the log of the simulated LAN as raw lines and picks them out by their JSON fields. Each
 * query reads the file again, so it sees what has been logged up to then. Lines that are no JSON
 * object stay in LanLog but match no unit, because LogText gives an empty text for them.
 */
#include "LanLog.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ShownText.h"

namespace quernet::test {

nlohmann::json LogEntry(const std::string& line) {
    nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
    // Anything that is valid JSON but no object, such as a number, becomes the same discarded
    // value as a parse error.
    return entry.is_object() ? entry : nlohmann::json(nlohmann::json::value_t::discarded);
}

std::string LogText(const nlohmann::json& entry, const std::string& key) {
    if (!entry.is_object() || !entry.contains(key)) {
        return {};
    }
    const nlohmann::json& value = entry[key];
    if (!value.is_string()) {
        return value.dump();
    }
    const auto& text = value.get_ref<const std::string&>();
    return cli::Utf8ToLatin1(text).value_or(text);
}

std::string LogField(const std::string& line, const std::string& key) {
    return LogText(LogEntry(line), key);
}

std::vector<std::string> LanLog() {
    const char* path = std::getenv("NETLAB_LOG");
    std::ifstream file(path != nullptr ? path : "");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> UnitLog(const std::string& id) {
    const std::vector<std::string> lines = LanLog();
    std::vector<nlohmann::json> entries;
    entries.reserve(lines.size());
    std::string sim;
    for (const std::string& line : lines) {
        entries.push_back(LogEntry(line));
        // Finds the simulator by any line that names the unit; the last one counts.
        if (LogText(entries.back(), "unit") == id) {
            sim = LogText(entries.back(), "sim");
        }
    }
    std::vector<std::string> own;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Without the first test an unknown unit would match every line that has no sim field, as
        // both texts are empty.
        if (!sim.empty() && LogText(entries[i], "sim") == sim) {
            own.push_back(lines[i]);
        }
    }
    return own;
}

std::vector<std::string> UnitEvents(const std::string& id, const std::string& event) {
    std::vector<std::string> events;
    for (const std::string& line : UnitLog(id)) {
        if (LogField(line, "event") == event) {
            events.push_back(line);
        }
    }
    return events;
}

std::vector<std::string> ComputerAddresses() {
    const char* text = std::getenv("NETLAB_COMPUTER_ADDRS");
    std::istringstream in(text != nullptr ? text : "");
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

}  // namespace quernet::test
