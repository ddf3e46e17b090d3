// The unit list as a large plant network fills it: display rows measured in the list's own
// measuring font, thousands of lines at once.

#include <algorithm>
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

std::string WithoutBlanks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// Where the blanks go is the test above's; here every row that is shown is a line, in order.
TEST_F(ListFillTest, TwentyThousandUnitsAreListedInOrder) {
    dialog.m_lstUnits = quernet::bench::VariedUnitRows(20000, 9, NameBytes::Any);
    dialog.FillUnitList();
    std::vector<std::string> expected;
    for (const std::string& row : dialog.m_lstUnits) {
        if (row.size() > 41) {
            expected.push_back(WithoutBlanks(row));
        }
    }
    std::vector<std::string> listed;
    for (const std::string& line : Lines()) {
        listed.push_back(WithoutBlanks(line));
    }
    ASSERT_GT(expected.size(), 19000u);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(List().GetCurSel(), 0);
    EXPECT_EQ(Focused(), ListWidget());
}

}  // namespace
}  // namespace quernet::test
