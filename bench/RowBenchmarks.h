#pragma once
// What the Google Benchmark programs over unit rows share: the numbers of rows, each new
// algorithm registered right after the one it replaced, and a figure per row.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <initializer_list>
#include <utility>

namespace quernet::bench {

using RowBenchmark = void (*)(benchmark::State&);

/// Registers the benchmarks for 1,000, 5,000 and 20,000 rows (the argument), in the order given
/// for each number, so that every figure prints next to the ones it is to be compared with.
inline void RegisterForRowCounts(
    std::initializer_list<std::pair<const char*, RowBenchmark>> benchmarks) {
    for (const int rows : {1000, 5000, 20000}) {
        for (const auto& [name, function] : benchmarks) {
            benchmark::RegisterBenchmark(name, function)->Arg(rows)->Unit(benchmark::kMillisecond);
        }
    }
}

/// Adds "per_row": CPU time per row of an iteration over `rows` rows.
inline void CountRows(benchmark::State& state, std::size_t rows) {
    state.counters["per_row"] = benchmark::Counter(
        static_cast<double>(rows),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/// Runs what is registered, with the library's command-line options.
inline int RunRegisteredBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace quernet::bench
