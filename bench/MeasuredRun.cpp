/*
 * Reads a program's output line by line until it ends, then waits for its exit and gathers the
 * figures.
 */
#include "MeasuredRun.h"

#include <iostream>

#include "BenchClock.h"
#include "RunProgram.h"

namespace quernet::bench {

Measured MeasuredRun(const std::vector<std::string>& argv,
                     const std::function<void(const std::string& line)>& line) {
    Measured measured;
    const Clock::time_point start = Clock::now();
    RunningProgram program(argv);
    while (const std::optional<std::string> text = program.NextLine()) {
        // Stamped before the callback, whose own time on this line is thus left out.
        measured.lastLine = Clock::now() - start;
        // Set once: after lines at 5 ms and 9 ms it stays 5 ms.
        measured.firstLine = measured.firstLine.value_or(measured.lastLine);
        line(*text);
    }
    const ProgramRun run = program.Wait();
    measured.took = Clock::now() - start;
    std::cerr << run.err;
    measured.exit = run.status;
    measured.cpu = program.CpuTime();
    measured.peakKb = program.PeakKb();
    return measured;
}

}  // namespace quernet::bench
