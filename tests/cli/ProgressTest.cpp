// Progress goes to a terminal only, and leaves no trace in what follows it.

#include <sstream>

#include <gtest/gtest.h>

#include "Progress.h"

namespace quernet::test {
namespace {

using cli::Progress;

using std::chrono::milliseconds;

// Sends one Progress through finding, waiting, applying and a clear, all into a string stream, so
// that the tests can look at the exact bytes. Told that it has no terminal, it must write nothing;
// told that it has one, it must keep every step on one line that is erased and written again.
void RunAllSteps(Progress& progress) {
    progress.Finding(milliseconds(1200), 3);
    progress.Waiting(milliseconds(8500));
    progress.Applying(2, 12, 200);
    progress.Clear();
}

TEST(Progress, NothingWhenNotATerminal) {
    std::ostringstream err;
    Progress progress(err, false);
    RunAllSteps(progress);
    EXPECT_EQ(err.str(), "");
}

TEST(Progress, OneLineRewrittenInPlaceOnATerminal) {
    std::ostringstream err;
    {
        Progress progress(err, true);
        RunAllSteps(progress);
        // Written after Clear, so that a line is still up when the scope ends and the final erase
        // has to come from the destructor.
        progress.Finding(milliseconds(100), 1);
    }
    const std::string text = err.str();
    EXPECT_NE(text.find("\r\x1B[Kfinding: 1.2 s, 3 unit interfaces"), std::string::npos) << text;
    EXPECT_NE(text.find("8.5 s"), std::string::npos);
    EXPECT_NE(text.find("applying: 12 of 200 commands, attempt 2"), std::string::npos);
    EXPECT_NE(text.find("0.1 s, 1 unit interface\r"), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_TRUE(text.ends_with("\r\x1B[K")) << "cleared when it goes";
}

}  // namespace
}  // namespace quernet::test
