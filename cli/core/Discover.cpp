#include "Discover.h"

#include <string>
#include <unordered_map>
#include <utility>

namespace quernet::cli {

Discovery Discover(Session& session, FindOptions options) {
    struct Heard {
        ReplyOrigin origin;
        std::size_t rank;
    };
    std::unordered_map<std::string, Heard> heard;
    options.onRow = [&, callerOnRow = std::move(options.onRow)](const std::string& row,
                                                                const ReplyOrigin& origin) {
        heard.emplace(row, Heard{origin, heard.size()});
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
        discovery.heard.reserve(rows.size());
        for (std::string& row : rows) {
            const auto& [origin, rank] = heard.at(row);
            discovery.heard.push_back(rank);
            discovery.units.push_back(
                {std::move(row), origin.via.name, origin.via.address, origin.from});
        }
    }
    return discovery;
}

}  // namespace quernet::cli
