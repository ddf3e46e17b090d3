/*
 * Keeps one status line on a terminal, which each new text replaces and Clear removes.
 */
#include "Progress.h"

#include <cstdio>
#include <ostream>

namespace quernet::cli {
namespace {

// Back to the start of the line and erase it.
constexpr const char* ERASE_LINE = "\r\x1B[K";

std::string Seconds(std::chrono::milliseconds time) {
    char text[32];
    // Rounded to tenths: 1500 ms gives "1.5 s".
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(time.count()) / 1000.0);
    return text;
}

}  // namespace

void Progress::Finding(std::chrono::milliseconds listened, std::size_t units) {
    Show("finding: " + Seconds(listened) + ", " + std::to_string(units) +
         (units == 1 ? " unit interface" : " unit interfaces"));
}

void Progress::Waiting(std::chrono::milliseconds left) {
    Show("waiting for the units to take over: " + Seconds(left));
}

void Progress::Applying(int attempt, std::size_t done, std::size_t total) {
    Show("applying: " + std::to_string(done) + " of " + std::to_string(total) + " commands" +
         (attempt > 1 ? ", attempt " + std::to_string(attempt) : ""));
}

void Progress::Show(const std::string& text) {
    if (terminal_) {
        // Erasing first keeps the tail of a longer text from showing behind a shorter one. The
        // flush is needed because no newline ends the line.
        err_ << ERASE_LINE << text << std::flush;
        shown_ = true;
    }
}

// Can be called at any time, and again by the destructor: it writes nothing unless a line is
// showing, which is never so without a terminal.
void Progress::Clear() {
    if (shown_) {
        err_ << ERASE_LINE << std::flush;
        shown_ = false;
    }
}

}  // namespace quernet::cli
