// Other programs run with a fixed argument vector: what they write, their status, and a running
// one read line by line, signalled and waited for.

#include "RunProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace quernet::test {
namespace {

using Argv = std::vector<std::string>;

TEST(RunProgramTest, CollectsOutputErrorsAndStatus) {
    const ProgramRun run =
        RunProgram(Argv{"sh", "-c", "echo out; echo err >&2; printf 'no end'; exit 3"});
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "out\nno end");
    EXPECT_EQ(run.err, "err\n");
}

TEST(RunProgramTest, GivesNoInputAndNoShell) {
    const ProgramRun run = RunProgram(Argv{"cat", "-", "$HOME; echo x"});
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("$HOME; echo x"), std::string::npos) << run.err;
}

TEST(RunProgramTest, FullPipesDoNotStopTheProgram) {
    // More than a pipe holds, on both at once.
    const ProgramRun run =
        RunProgram(Argv{"sh", "-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.size(), 300000U);
    EXPECT_EQ(run.err.size(), 300000U);
}

TEST(RunProgramTest, ProgramThatIsNotThereDidNotStart) {
    EXPECT_FALSE(RunProgram(Argv{"/nonexistent/quernet-no-such-program"}).started);
    EXPECT_FALSE(RunProgram(Argv{}).started);
}

TEST(RunProgramTest, EndsWithTheProgramThoughItsChildKeepsTheOutputOpen) {
    // The child sleeps on with the pipes; the program's own output is all there is to wait for.
    const ProgramRun run = RunProgram(Argv{"sh", "-c", "sleep 30 & echo done"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "done\n");
}

TEST(RunningProgramTest, LinesComeWhileItRunsThenASignalEndsIt) {
    RunningProgram program(Argv{"sh", "-c", "echo one; echo; echo three; exec sleep 60"});
    EXPECT_EQ(program.NextLine(), "one");
    EXPECT_EQ(program.NextLine(), "");
    EXPECT_EQ(program.NextLine(), "three");
    EXPECT_TRUE(program.Signal(SIGTERM));
    const ProgramRun run = program.Wait();
    EXPECT_EQ(run.status, 128 + SIGTERM);
    EXPECT_EQ(run.out, "") << "the lines read are not given again";
    EXPECT_FALSE(program.Signal(SIGTERM)) << "it has been waited for";
}

TEST(RunningProgramTest, LastLineWithoutABreakThenTheEnd) {
    RunningProgram program(Argv{"printf", "a\\nb"});
    EXPECT_EQ(program.NextLine(), "a");
    EXPECT_EQ(program.NextLine(), "b");
    EXPECT_EQ(program.NextLine(), std::nullopt);
    EXPECT_EQ(program.Wait().status, 0);
}

TEST(RunningProgramTest, ProcessorTimeOfTheProgram) {
    RunningProgram program(
        Argv{"sh", "-c", "i=0; while [ $i -lt 20000 ]; do i=$((i + 1)); done; echo $i"});
    const ProgramRun run = program.Wait();
    EXPECT_EQ(run.out, "20000\n");
    EXPECT_GT(program.CpuTime().count(), 0);
}

}  // namespace
}  // namespace quernet::test
