// The unit list as a large plant network fills it: display rows measured in the list's own
// measuring font, thousands of lines at once.

#include <string>
#include <vector>

#include "DialogFixture.h"
#include "DisplayRow.h"
#include "LaidOutWidth.h"
#include "RandomUnitRows.h"
#include "ReferenceAlgorithms.h"
#include "qt/Metrics.h"

namespace quernet::test {
namespace {

using quernet::bench::NameBytes;

class ListFillTest : public DialogFixture {
  protected:
    TextWidth ListWidth() const {
        return [&list = List()](std::string_view text) { return list.GetTextExtent(text); };
    }
};

// Against the display row made one blank at a time, each text laid out by Qt: rows of every
// shape, names of any bytes (controls, tabs and soft hyphens among them) included.
TEST_F(ListFillTest, DisplayRowsAreTheBlankByBlankOnesOfTheMeasuringFont) {
    const auto laidOut = quernet::bench::LaidOutWidth(MeasuringFont(ListWidget()->font()));
    const TextWidth listWidth = ListWidth();
    for (const NameBytes names : {NameBytes::Printable, NameBytes::Any}) {
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed) +
                         (names == NameBytes::Any ? ", any bytes" : ", printable"));
            for (const std::string& row : quernet::bench::VariedUnitRows(100, seed, names)) {
                if (IsShownUnitRow(row)) {
                    ASSERT_EQ(MakeDisplayRow(row, listWidth),
                              quernet::bench::MakeDisplayRowBlankByBlank(row, laidOut))
                        << ::testing::PrintToString(row);
                }
            }
        }
    }
}

TEST_F(ListFillTest, TwentyThousandUnitsAreListedInOrder) {
    dialog.m_lstUnits = quernet::bench::VariedUnitRows(20000, 9, NameBytes::Any);
    dialog.FillUnitList();
    std::vector<std::string> expected;
    for (const std::string& row : dialog.m_lstUnits) {
        if (IsShownUnitRow(row)) {
            expected.push_back(MakeDisplayRow(row, ListWidth()));
        }
    }
    EXPECT_EQ(Lines(), expected);
    EXPECT_EQ(List().GetCurSel(), 0);
    EXPECT_EQ(Focused(), ListWidget());
}

}  // namespace
}  // namespace quernet::test
