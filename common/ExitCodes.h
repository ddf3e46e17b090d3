#pragma once
// Exit statuses of every program of the tree, so that a script or a test can tell why one
// stopped: the tools' and test helpers' first, then quernet-cli's. tools/netlab/netlab and the
// build's test definitions (ExitCodes.cmake) read the tools' numbers from this file: keep each on
// a line of its own in this form.

#include <array>
#include <string_view>

namespace quernet {

/// What the program is for did not work (a socket, a step of the demo, a measurement).
inline constexpr int EXIT_FAILED = 1;
/// The command line is wrong.
inline constexpr int EXIT_USAGE = 2;
/// Not inside a network namespace made for the program, or none can be made: nothing was sent.
/// Tests take it as "skipped"; 77 is what ctest and the test scripts take as skipped, and no
/// other status of any program here means it.
inline constexpr int EXIT_NO_NAMESPACE = 77;
/// netlab: the simulated LAN could not be built.
inline constexpr int EXIT_SETUP = 4;

namespace cli {

/// quernet-cli: one status for each outcome a script may want to tell apart.
enum class ExitStatus : int {
    Ok = 0,
    NetworkFailure = 1,
    Usage = 2,
    NoUnits = 3,
    NotFound = 4,
    Ambiguous = 5,
    BadPlan = 6,
    ReportsOther = 7,
    NotSeenAgain = 8,
    InUse = 9,
    Unreachable = 10,
    NoAnswerOnPort = 11,
    FewerThanExpected = 12,
    RecordFailed = 13,
};

struct ExitStatusMeaning {
    ExitStatus status;
    std::string_view meaning;
};

/// What each status means, in the words of --help and the manual.
inline constexpr std::array EXIT_STATUS_MEANINGS{
    ExitStatusMeaning{ExitStatus::Ok,
                      "find, doctor: units answered; set, apply: every change verified (sent, with "
                      "--no-verify or --dry-run: checked); plan: the plan is written; audit: "
                      "every unit as planned; watch: ended by SIGINT or SIGTERM; commission: "
                      "so ended, every unit recorded verified; open: the web page is opened (or "
                      "its URL printed)"},
    ExitStatusMeaning{ExitStatus::NetworkFailure,
                      "a socket could not be made, bound or used (set, apply: not every command "
                      "went out)"},
    ExitStatusMeaning{ExitStatus::Usage,
                      "wrong options or arguments, such as a wrong address; set, plan: an address "
                      "rule is broken; plan: the range is too small; nothing was sent"},
    ExitStatusMeaning{ExitStatus::NoUnits, "find, doctor, plan: no unit answered"},
    ExitStatusMeaning{ExitStatus::NotFound,
                      "set, apply, plan: an ID did not answer, or no unit is chosen; nothing was "
                      "sent; audit: a unit of the plan is missing"},
    ExitStatusMeaning{ExitStatus::Ambiguous,
                      "set, apply: two units answer with one ID (a command would reach both); "
                      "nothing was sent"},
    ExitStatusMeaning{ExitStatus::BadPlan,
                      "apply, audit: the plan has errors, or apply: it breaks an address rule; "
                      "nothing was sent"},
    ExitStatusMeaning{ExitStatus::ReportsOther,
                      "set, apply, commission: a unit answered with another configuration than was "
                      "sent; audit: a unit differs from the plan (before 4)"},
    ExitStatusMeaning{ExitStatus::NotSeenAgain,
                      "set, apply, commission: a unit did not answer again before the verify "
                      "timeout"},
    ExitStatusMeaning{ExitStatus::InUse,
                      "set, apply: an address is in use (by another unit, this computer or a "
                      "host on the link); nothing was sent"},
    ExitStatusMeaning{ExitStatus::Unreachable,
                      "open: this computer has no direct route to the unit (why, and the command "
                      "that gives it one, are printed); nothing was sent to it"},
    ExitStatusMeaning{ExitStatus::NoAnswerOnPort,
                      "open: the unit is reached directly, but nothing accepted a connection on "
                      "the port"},
    ExitStatusMeaning{
        ExitStatus::FewerThanExpected,
        "find --expect N: some, but fewer than N, unit interfaces answered (they are listed)"},
    ExitStatusMeaning{ExitStatus::RecordFailed,
                      "commission: the record is not a regular file or not a record, or could "
                      "not be read or written; nothing more was sent"},
};

constexpr int Code(ExitStatus status) {
    return static_cast<int>(status);
}

}  // namespace cli

}  // namespace quernet
