// Programs whose output is read as untrusted input, run with a time limit and an output cap:
// stopped at either with every process they started, and the run says which stopped them.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "RunProgram.h"

namespace quernet::test {
namespace {

using Argv = std::vector<std::string>;
using std::chrono::milliseconds;

/// Whether process `pid` has ended (gone, or a zombie that nobody has reaped yet), waiting up
/// to five seconds for the kernel to finish a kill.
bool Ends(const std::string& pid) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string text;
        if (!std::getline(stat, text) || text.find(") Z ") != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(milliseconds(10));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

TEST(RunLimitsTest, AProgramWithinItsLimitsRunsAsWithoutThem) {
    const ProgramRun run =
        RunProgram(Argv{"sh", "-c", "echo out; echo err >&2; exit 3"}, {milliseconds(30'000), 64});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "out\n");
    EXPECT_EQ(run.err, "err\n");
    EXPECT_FALSE(run.timedOut);
    EXPECT_FALSE(run.overflowed);
}

TEST(RunLimitsTest, TheTimeLimitKillsTheProgramAndWhatItStarted) {
    // The background sleep holds the pipes open: without its group killed, reading would wait.
    const ProgramRun run =
        RunProgram(Argv{"sh", "-c", "sleep 60 & echo $!; wait"}, {milliseconds(200), {}});
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.timedOut);
    EXPECT_FALSE(run.overflowed);
    EXPECT_EQ(run.status, 128 + 9) << "killed";
    ASSERT_FALSE(run.out.empty());
    EXPECT_TRUE(Ends(run.out.substr(0, run.out.find('\n')))) << "the program's own child";
}

TEST(RunLimitsTest, TheTimeLimitHoldsForAProgramThatClosedItsOutput) {
    const ProgramRun run =
        RunProgram(Argv{"sh", "-c", "exec >&- 2>&-; sleep 60"}, {milliseconds(200), {}});
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(run.status, 128 + 9) << "killed";
}

TEST(RunLimitsTest, TheOutputCapStopsAProgramThatWritesWithoutEnd) {
    const std::size_t cap = 1 << 20;
    const ProgramRun run = RunProgram(Argv{"sh", "-c", "yes >&2 & yes"}, {{}, cap});
    EXPECT_TRUE(run.overflowed);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.out.size() + run.err.size(), cap);
    // Either stream may fill the cap before the other writes a byte: only their bytes are known.
    EXPECT_EQ(run.out.find_first_not_of("y\n"), std::string::npos);
    EXPECT_EQ(run.err.find_first_not_of("y\n"), std::string::npos);
}

}  // namespace
}  // namespace quernet::test
