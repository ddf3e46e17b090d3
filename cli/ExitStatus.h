/*
 * Ties each outcome's number to the text that explains it, and converts an outcome to the plain
 * integer a process returns. The enumeration and the table are kept in step by hand, in the same
 * order.
 */
#pragma once
// The exit statuses of quernet-cli: one for each outcome a script may want to tell apart.

#include <array>
#include <string_view>

namespace quernet::cli {

// The values are written out because scripts compare the numbers: inserting or reordering names
// must not renumber existing ones. A new status also needs an entry in the table below, as the
// compiler does not check for one.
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
};

// The view does not own its text, so it must refer to something that outlives it, as the string
// literals below do.
struct ExitStatusMeaning {
    ExitStatus status;
    std::string_view meaning;
};

/// What each status means, in the words of --help and the manual.
inline constexpr std::array EXIT_STATUS_MEANINGS{
    ExitStatusMeaning{ExitStatus::Ok,
                      "find, doctor: units answered; set, apply: every change verified (sent, with "
                      "--no-verify or --dry-run: checked)"},
    ExitStatusMeaning{ExitStatus::NetworkFailure,
                      "a socket could not be made, bound or used (set, apply: not every command "
                      "went out)"},
    ExitStatusMeaning{ExitStatus::Usage,
                      "wrong options or arguments, such as a wrong address; nothing was sent"},
    ExitStatusMeaning{ExitStatus::NoUnits, "find, doctor: no unit answered"},
    ExitStatusMeaning{ExitStatus::NotFound, "set, apply: an ID did not answer; nothing was sent"},
    ExitStatusMeaning{ExitStatus::Ambiguous,
                      "set, apply: two units answer with one ID (a command would reach both); "
                      "nothing was sent"},
    ExitStatusMeaning{ExitStatus::BadPlan, "apply: the plan has errors; nothing was sent"},
    ExitStatusMeaning{ExitStatus::ReportsOther,
                      "set, apply: a unit answered with another configuration than was sent"},
    ExitStatusMeaning{ExitStatus::NotSeenAgain,
                      "set, apply: a unit did not answer again before the verify timeout"},
};

// A scoped enumeration does not convert to int by itself; BadPlan, for example, gives 6.
constexpr int Code(ExitStatus status) {
    return static_cast<int>(status);
}

}  // namespace quernet::cli
