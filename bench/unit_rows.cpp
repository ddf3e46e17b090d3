// unit_rows: the ordering and the duplicate test of a discovery run, each beside the algorithm it
// replaced, for 1,000, 5,000 and 20,000 units. "per_row" is CPU time per row.

#include <string>

#include "RandomUnitRows.h"
#include "ReferenceAlgorithms.h"
#include "RowBenchmarks.h"
#include "UnitCollector.h"
#include "UnitRow.h"

namespace quernet::bench {
namespace {

constexpr std::uint32_t SEED = 20000;

/// Rows in order of arrival, as a run leaves them before ordering.
template <void (*Sort)(UnitList&)>
void Ordering(benchmark::State& state) {
    const UnitList arrived =
        VariedUnitRows(static_cast<std::size_t>(state.range(0)), SEED, NameBytes::Printable);
    for ([[maybe_unused]] auto _ : state) {
        state.PauseTiming();
        UnitList list = arrived;
        state.ResumeTiming();
        Sort(list);
        benchmark::DoNotOptimize(list.data());
    }
    CountRows(state, arrived.size());
}

/// Every reply arrives twice, as through two interfaces of the computer.
UnitList TwiceEach(std::size_t count) {
    UnitList replies = VariedUnitRows(count, SEED, NameBytes::Printable);
    replies.insert(replies.end(), replies.begin(), replies.end());
    return replies;
}

void DuplicateTestPairwise(benchmark::State& state) {
    const UnitList replies = TwiceEach(static_cast<std::size_t>(state.range(0)));
    for ([[maybe_unused]] auto _ : state) {
        UnitList list;
        for (const std::string& row : replies) {
            AppendUnitRowPairwise(list, row);
        }
        benchmark::DoNotOptimize(list.data());
    }
    CountRows(state, replies.size());
}

void DuplicateTestCollector(benchmark::State& state) {
    const UnitList replies = TwiceEach(static_cast<std::size_t>(state.range(0)));
    for ([[maybe_unused]] auto _ : state) {
        UnitList list;
        UnitCollector collector(list);
        for (const std::string& row : replies) {
            collector.AppendUnitRow(row);
        }
        benchmark::DoNotOptimize(list.data());
    }
    CountRows(state, replies.size());
}

int Run(int argc, char** argv) {
    RegisterForRowCounts({{"ordering/before:exchange_passes", Ordering<ExchangeSortUnitRows>},
                          {"ordering/now:SortUnitRows", Ordering<quernet::SortUnitRows>}});
    RegisterForRowCounts({{"duplicates/before:pairwise", DuplicateTestPairwise},
                          {"duplicates/now:UnitCollector", DuplicateTestCollector}});
    return RunRegisteredBenchmarks(argc, argv);
}

}  // namespace
}  // namespace quernet::bench

int main(int argc, char** argv) {
    return quernet::bench::Run(argc, argv);
}
