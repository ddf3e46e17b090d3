// list_fill: the display rows and the unit list of the main window (offscreen, the list's real
// measuring font), each beside what it replaced, for 1,000, 5,000 and 20,000 units. "per_row" is
// CPU time per row.

#include <QApplication>
#include <QListWidget>
#include <cstdio>
#include <string>
#include <vector>

#include "DisplayRow.h"
#include "ExitCodes.h"
#include "FakeSockets.h"
#include "LaidOutWidth.h"
#include "OffscreenDialog.h"
#include "RandomUnitRows.h"
#include "ResourceIds.h"
#include "RowBenchmarks.h"
#include "qt/Metrics.h"

namespace quernet::bench {
namespace {

constexpr std::uint32_t SEED = 5000;

CQuernetDlg* theDialog = nullptr;

CListBox& List() {
    return *theDialog->GetDlgItem<CListBox>(IDC_UNIT_LIST);
}

UnitList Rows(const benchmark::State& state) {
    return VariedUnitRows(static_cast<std::size_t>(state.range(0)), SEED, NameBytes::Printable);
}

void MakeDisplayRows(benchmark::State& state, const TextWidth& width) {
    const UnitList rows = Rows(state);
    for ([[maybe_unused]] auto _ : state) {
        for (const std::string& row : rows) {
            benchmark::DoNotOptimize(MakeDisplayRow(row, width));
        }
    }
    CountRows(state, rows.size());
}

void DisplayRowsLaidOut(benchmark::State& state) {
    MakeDisplayRows(state, LaidOutWidth(MeasuringFont(List().GetSafeHwnd()->font())));
}

void DisplayRowsSummed(benchmark::State& state) {
    MakeDisplayRows(state, [](std::string_view text) { return List().GetTextExtent(text); });
}

std::vector<std::string> DisplayRows(const benchmark::State& state) {
    std::vector<std::string> lines;
    for (const std::string& row : Rows(state)) {
        lines.push_back(MakeDisplayRow(row, [](auto text) { return List().GetTextExtent(text); }));
    }
    return lines;
}

/// The list as it was: a line at a time, each sized by its own layout. Measured until the list
/// has been laid out and painted.
void InsertLineByLine(benchmark::State& state) {
    const std::vector<std::string> lines = DisplayRows(state);
    QListWidget list(List().GetSafeHwnd()->parentWidget());
    list.setGeometry(List().GetSafeHwnd()->geometry());
    list.show();
    for ([[maybe_unused]] auto _ : state) {
        list.clear();
        for (const std::string& line : lines) {
            list.addItem(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
        }
        list.setCurrentRow(0);
        QApplication::processEvents();
    }
    CountRows(state, lines.size());
}

void InsertHeldLines(benchmark::State& state) {
    const std::vector<std::string> lines = DisplayRows(state);
    for ([[maybe_unused]] auto _ : state) {
        List().SetRedraw(FALSE);
        List().ResetContent();
        for (const std::string& line : lines) {
            List().AddString(line);
        }
        List().SetRedraw(TRUE);
        List().SetCurSel(0);
        QApplication::processEvents();
    }
    CountRows(state, lines.size());
}

/// Display rows and insertion together, as the window fills its list after a run.
void FillUnitList(benchmark::State& state) {
    theDialog->m_lstUnits = Rows(state);
    for ([[maybe_unused]] auto _ : state) {
        theDialog->FillUnitList();
        QApplication::processEvents();
    }
    CountRows(state, theDialog->m_lstUnits.size());
}

int Run(int argc, char** argv) {
    OffscreenDialog window(argc, argv);
    quernet::FakeSockets noNetwork;
    if (!window.Show(noNetwork)) {
        std::fprintf(stderr, "list_fill: the main window was not shown\n");
        return quernet::EXIT_FAILED;
    }
    theDialog = &window.Dialog();
    RegisterForRowCounts({{"display_rows/before:each_text_laid_out", DisplayRowsLaidOut},
                          {"display_rows/now:summed_widths", DisplayRowsSummed}});
    RegisterForRowCounts({{"list_insert/before:line_by_line", InsertLineByLine},
                          {"list_insert/now:held_lines", InsertHeldLines},
                          {"FillUnitList/now", FillUnitList}});
    return RunRegisteredBenchmarks(argc, argv);
}

}  // namespace
}  // namespace quernet::bench

int main(int argc, char** argv) {
    return quernet::bench::Run(argc, argv);
}
