#pragma once
// What set and apply print of a delivery: before it (--dry-run), the result of each line after
// it, the summary, and the exit status that sums it up.

#include <iosfwd>
#include <string>
#include <string_view>

#include "Change.h"
#include "Delivery.h"
#include "ExitCodes.h"
#include "Session.h"

namespace quernet::cli {

/// What a change plans, in the words of ReportedConfiguration: "dhcp 1", "dhcp 0, ip ...,
/// netmask ..., gateway ...", or "ip ..., netmask ..." for a second interface.
std::string PlannedConfiguration(const Change& change);

/// A line's state in words: "verified", "reports other", "not seen", "unchanged", ...
std::string_view StateWord(LineState state);

/// For each line, before anything is sent: its ID and Idx, the unit's name, what it reports,
/// what is planned (or "unchanged") and the command's bytes; as an aligned table or as JSON
/// Lines. Lines of a plan begin with the plan's line number.
void WriteDryRun(std::ostream& out, bool json, const Delivery& delivery);

/// The result of each line: its state, the commands it had, what its unit reports.
void WriteResults(std::ostream& out, bool json, const Delivery& delivery);

/// How many lines are verified, unchanged, not verified and not sent: a line on `err` (for
/// `subcommand`), and with `json` the last object on `out`.
void WriteSummary(std::ostream& out, std::ostream& err, bool json, std::string_view subcommand,
                  const Tally& tally);

/// For each subnet and interface that lines now have fixed addresses in (verified, sent or
/// unchanged) and that this computer does not reach directly from where their units were heard: on
/// `session.err`, why, and the command that makes them reachable. Units of one subnet share one
/// fix, so it is told once, for the first of them. `units`: every unit interface the find before
/// heard, whose addresses this computer's address must not take.
void WriteReachNotes(Session& session, std::string_view subcommand, const Delivery& delivery,
                     std::span<const FoundUnit> units);

/// NetworkFailure when the delivery ended so, else ReportsOther when a line reports something
/// else, else NotSeenAgain when one was not heard, else Ok.
ExitStatus DeliveryStatus(const Delivery& delivery, Delivery::Ending ending);

}  // namespace quernet::cli
