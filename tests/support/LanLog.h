#pragma once
// What the units of the simulated LAN a test runs in have logged (netlab's NETLAB_LOG), and the
// addresses of the LAN's computer (NETLAB_COMPUTER_ADDRS).

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quernet::test {

/// One log line as JSON; a discarded value when the line is not a JSON object.
nlohmann::json LogEntry(const std::string& line);

/// A field of a log entry as text: a string's characters back as the bytes they stand for (one
/// byte each, as unitsim writes them), any other value as its JSON text; "" when the entry has
/// no such field.
std::string LogText(const nlohmann::json& entry, const std::string& key);

/// LogText of one log line.
std::string LogField(const std::string& line, const std::string& key);

/// Every line of the log, in order; none when there is no log.
std::vector<std::string> LanLog();

/// The log lines, in order, of the simulator that runs the unit `id`.
std::vector<std::string> UnitLog(const std::string& id);

/// Those of UnitLog(id) whose "event" is `event`.
std::vector<std::string> UnitEvents(const std::string& id, const std::string& event);

/// The addresses netlab gave the computer's interfaces, in interface order.
std::vector<std::string> ComputerAddresses();

}  // namespace quernet::test
