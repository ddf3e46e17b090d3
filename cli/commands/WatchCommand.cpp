// watch: units appearing, changing and leaving, told as they do until the user ends it.

#include <ostream>

#include "CommonChecks.h"
#include "EventOutput.h"
#include "Json.h"
#include "Subcommands.h"
#include "UnitWatch.h"
#include "WatchRounds.h"

namespace quernet::cli {

// Ends with Ok however many runs failed; failures show in the summary alone. An interface that
// UnknownInterface objects to ends the command before the first run.
ExitStatus Watch(Session& session, const WatchRequest& request) {
    if (const auto unknown = UnknownInterface(session, request.interfaces, "watch")) {
        return *unknown;
    }
    const bool json = request.format == OutputFormat::JsonLines;
    UnitWatch watch(request.timing.goneAfter);
    std::size_t runs = 0;
    std::size_t failed = 0;
    // The change's numeric value is the index, so UnitChange must keep to the values 0 to 2.
    std::size_t counts[3] = {};  // by UnitChange
    WatchRounds(session, request.interfaces, request.timing.interval, [&](const Discovery& run) {
        ++runs;
        // A run that could not probe says nothing of the units: none is missed for it.
        if (run.result == FindResult::Failed) {
            ++failed;
            return true;
        }
        // Taken once per run, so that all events of one run carry the same time.
        const std::string time = UtcTime(std::chrono::system_clock::now());
        // A run that did not fail but found no unit still comes here: its empty list is how units
        // come to be missed.
        for (const UnitEvent& event : watch.Update(run.units)) {
            WriteEvent(session.out, json, time, event);
            ++counts[static_cast<int>(event.change)];
        }
        // Lets a reader at the other end of a pipe see the events after each run.
        session.out.flush();
        return true;
    });
    const auto count = [&counts](UnitChange change) { return counts[static_cast<int>(change)]; };
    // Failed runs are among the runs: "10 runs (2 failed)" means eight were compared. This goes to
    // standard error, so standard output holds nothing but events and, for JSON, the summary
    // object.
    session.err << PROGRAM << ": watch: " << runs << " runs (" << failed << " failed), "
                << count(UnitChange::Appeared) << " appeared, " << count(UnitChange::Changed)
                << " changed, " << count(UnitChange::Gone) << " gone, " << watch.Present()
                << " present\n";
    if (json) {
        session.out << JsonLine({{"summary",
                                  {{"runs", runs},
                                   {"failed_runs", failed},
                                   {"appeared", count(UnitChange::Appeared)},
                                   {"changed", count(UnitChange::Changed)},
                                   {"gone", count(UnitChange::Gone)},
                                   {"present", watch.Present()}}}})
                    << '\n';
    }
    return ExitStatus::Ok;
}

}  // namespace quernet::cli
