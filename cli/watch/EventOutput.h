#pragma once
// What watch and commission print as they go: the time of an event, and an event of a watch as
// a line for people or a JSON object.

#include <chrono>
#include <iosfwd>
#include <string>

#include "UnitWatch.h"

namespace quernet::cli {

/// `time` in UTC to the millisecond: "2026-03-01T09:30:00.250Z".
std::string UtcTime(std::chrono::system_clock::time_point time);

/// One line: the time, the event, the unit interface's fields, via and from, and for a change
/// each field that changed, old and new; or, with `json`, one JSON object.
void WriteEvent(std::ostream& out, bool json, const std::string& time, const UnitEvent& event);

}  // namespace quernet::cli
