#include "Discover.h"

#include <string>
#include <unordered_map>
#include <utility>

namespace quernet::cli {

Discovery Discover(Session& session, FindOptions options) {
    std::unordered_map<std::string, ReplyOrigin> origins;
    options.onRow = [&, callerOnRow = std::move(options.onRow)](const std::string& row,
                                                                const ReplyOrigin& origin) {
        origins.emplace(row, origin);
        session.reporter.Heard();
        if (callerOnRow) {
            callerOnRow(row, origin);
        }
    };
    UnitList rows;
    Discovery discovery;
    discovery.result = FindUnits(session.sockets, session.reporter, rows, options);
    if (discovery.result == FindResult::UnitsFound) {
        discovery.units.reserve(rows.size());
        for (std::string& row : rows) {
            const ReplyOrigin origin = origins.at(row);
            discovery.units.push_back(
                {std::move(row), origin.via.name, origin.via.address, origin.from});
        }
    }
    return discovery;
}

}  // namespace quernet::cli
