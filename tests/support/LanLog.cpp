#include "LanLog.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quernet::test {

std::string LogField(const std::string& line, const std::string& key) {
    const std::string tag = "\"" + key + "\":";
    const std::size_t at = line.find(tag);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = at + tag.size();
    if (line[start] == '"') {
        return line.substr(start + 1, line.find('"', start + 1) - start - 1);
    }
    return line.substr(start, line.find_first_of(",}", start) - start);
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
    std::string sim;
    for (const std::string& line : lines) {
        if (LogField(line, "unit") == id) {
            sim = LogField(line, "sim");
        }
    }
    std::vector<std::string> own;
    for (const std::string& line : lines) {
        if (!sim.empty() && LogField(line, "sim") == sim) {
            own.push_back(line);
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
