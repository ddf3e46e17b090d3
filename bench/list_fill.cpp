// list_fill: how long the unit list takes to fill with 1,000 and 5,000 units, measured on the
// real list box with its measuring font (offscreen).

#include <cstdio>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "DisplayRow.h"
#include "ExitCodes.h"
#include "OffscreenDialog.h"
#include "Options.h"
#include "ReplyText.h"
#include "ResourceIds.h"
#include "UnitRow.h"

namespace {

using quernet::bench::Clock;
using quernet::bench::Median;
using quernet::bench::MillisecondsSince;

constexpr int RUNS = 5;

/// The found-units list a discovery run makes of `count` simulated units' replies.
quernet::UnitList FoundUnits(std::size_t count) {
    std::string error;
    const auto options = quernet::sim::ParseOptions({"--count", std::to_string(count)}, error);
    quernet::UnitList found;
    for (const auto& unit : options->units) {
        for (const std::string& datagram : quernet::sim::ReplyDatagrams(unit)) {
            quernet::AppendUnitRow(found, quernet::NormaliseReply(datagram));
        }
    }
    quernet::SortUnitRows(found);
    return found;
}

double MakeDisplayRowsMs(const quernet::UnitList& rows, const CListBox& list) {
    const quernet::TextWidth width = [&list](std::string_view text) {
        return list.GetTextExtent(text);
    };
    const Clock::time_point start = Clock::now();
    std::size_t characters = 0;
    for (const std::string& row : rows) {
        characters += quernet::MakeDisplayRow(row, width).size();
    }
    const double ms = MillisecondsSince(start);
    // Using the rows keeps the compiler from dropping the work.
    return characters > 0 ? ms : 0;
}

double FillUnitListMs(CQuernetDlg& dialog, const quernet::UnitList& rows) {
    dialog.m_lstUnits = rows;
    const Clock::time_point start = Clock::now();
    dialog.FillUnitList();
    return MillisecondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    quernet::bench::OffscreenDialog window(argc, argv);
    if (!window.Show()) {
        std::fprintf(stderr, "list_fill: the main window was not shown\n");
        return quernet::EXIT_FAILED;
    }
    CQuernetDlg& dialog = window.Dialog();
    const CListBox& list = *dialog.GetDlgItem<CListBox>(IDC_UNIT_LIST);
    for (const std::size_t count : {1000U, 5000U}) {
        const quernet::UnitList rows = FoundUnits(count);
        std::vector<double> makeMs;
        std::vector<double> fillMs;
        for (int run = 0; run < RUNS; ++run) {
            makeMs.push_back(MakeDisplayRowsMs(rows, list));
            fillMs.push_back(FillUnitListMs(dialog, rows));
        }
        const double make = Median(makeMs);
        const double fill = Median(fillMs);
        std::printf(
            "rows=%-5zu MakeDisplayRow: %8.1f ms (%6.1f us/row)   FillUnitList: %8.1f ms "
            "(%6.1f us/row), %d lines listed; median of %d runs\n",
            rows.size(), make, make * 1000 / static_cast<double>(rows.size()), fill,
            fill * 1000 / static_cast<double>(rows.size()), list.GetCount(), RUNS);
    }
    return 0;
}
