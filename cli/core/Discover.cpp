/*
 * Runs one find and joins each listed row to the interface and source address its reply came from,
 * which the finished list no longer tells.
 */
#include "Discover.h"

#include <string>
#include <utility>

#include "UnitRow.h"

namespace quernet::cli {

Discovery Discover(Session& session, FindOptions options) {
    // Where each row came from, in order of arrival; the order tells where the sorted list put it.
    std::vector<ReplyOrigin> origins;
    UnitRowOrder order;
    // The caller's handler is moved into the new one before that takes its place, so both run for
    // each row.
    options.onRow = [&, callerOnRow = std::move(options.onRow)](const std::string& row,
                                                                const ReplyOrigin& origin) {
        origins.push_back(origin);
        order.Add(row);
        session.reporter.Heard();
        if (callerOnRow) {
            callerOnRow(row, origin);
        }
    };
    UnitList rows;
    Discovery discovery;
    discovery.result = FindUnits(session.sockets, session.reporter, rows, options);
    if (discovery.result == FindResult::UnitsFound) {
        discovery.heard = order.Order();
        discovery.units.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // heard[i] is the arrival number of the row listed at i: if the third row heard is
            // listed first, heard[0] is 2 and its origin is origins[2].
            const ReplyOrigin& origin = origins[discovery.heard[i]];
            discovery.units.push_back(
                {std::move(rows[i]), origin.via.name, origin.via.address, origin.from});
        }
    }
    return discovery;
}

}  // namespace quernet::cli
