/*
 * Formats times and watch events for output. WriteEvent sends one event down one of two paths, and
 * each ends in exactly one line. The JSON path hands over plain UTF-8 and leaves the escaping of
 * controls to JsonLine, while the path for people escapes each text itself.
 */
#include "EventOutput.h"

#include <cstdio>
#include <ctime>
#include <ostream>

#include "DottedAddress.h"
#include "Json.h"
#include "ShownText.h"
#include "UnitOutput.h"

namespace quernet::cli {

std::string UtcTime(std::chrono::system_clock::time_point time) {
    const auto sinceEpoch = time.time_since_epoch();
    // floor rather than a cast, which rounds toward zero, keeps the fraction from going negative
    // before 1970: -250 ms gives second -1 and 750 ms, shown as 23:59:59.750Z.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds);
    const std::time_t whole = seconds.count();
    std::tm parts{};
    gmtime_r(&whole, &parts);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>(millis.count()));
    return std::string(text, length) + fraction;
}

void WriteEvent(std::ostream& out, bool json, const std::string& time, const UnitEvent& event) {
    if (json) {
        Json object = {{"time", time}, {"event", ChangeWord(event.change)}};
        // Merged after time and event, which therefore stay the first keys.
        object.update(UnitJson(event.unit));
        if (event.change == UnitChange::Changed) {
            // Set to an array first, so that it would print as [] rather than null if no field
            // were listed.
            object["changes"] = Json::array();
            for (const FieldChange& field : event.fields) {
                object["changes"].push_back({{"field", field.field},
                                             {"old", Latin1ToUtf8(field.before)},
                                             {"new", Latin1ToUtf8(field.after)}});
            }
        }
        out << JsonLine(object) << '\n';
        return;
    }
    const UnitFields fields = event.unit.Fields();
    // The unit's own fields are Latin-1 and go through ShownText; the interface name is UTF-8 and
    // needs ShownUtf8.
    out << time << "  " << ChangeWord(event.change) << "  " << ShownText(fields.id) << "  idx "
        << ShownText(fields.idx) << "  " << ReportedConfiguration(fields) << "  via "
        << ShownUtf8(event.unit.via) << ' ' << DottedAddress(event.unit.viaAddress) << "  from "
        << DottedAddress(event.unit.from) << "  name " << ShownText(fields.name);
    for (std::size_t i = 0; i < event.fields.size(); ++i) {
        const FieldChange& field = event.fields[i];
        out << (i == 0 ? "  changed: " : ", ") << field.field << ' ' << ShownText(field.before)
            << " -> " << ShownText(field.after);
    }
    out << '\n';
}

}  // namespace quernet::cli
