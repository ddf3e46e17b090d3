/*
 * Drives the MFC-style controls of a small test dialog and compares them with the Qt widgets
 * behind them. A test changes a control through its MFC-style call, then reads it back through the
 * same object or looks at the widget for what is really shown. Text widths are checked against
 * Qt's own layout in the measuring font, which is a different font from the one the list draws
 * with. The list is tested with redraw on and off, because lines added while it is off are held
 * back and still have to count, read and select like the others.
 */
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <random>

#include "TestDialog.h"
#include "qt/Metrics.h"
#include "qt/Text.h"
#include "qt/TextExtents.h"

namespace quernet::test {
namespace {

using ControlsTest = TestDialogFixture;

// One progress bar run: the range and step are set, the bar is placed at start and stepped steps
// times, and expected is the position it ends at.
struct ProgressCase {
    const char* what;
    short lower;
    short upper;
    int step;
    int start;
    int steps;
    int expected;
};

class ProgressTest : public TestDialogFixture,
                     public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressTest, StepsAndWrapsAround) {
    const ProgressCase& c = GetParam();
    // The range goes first, because SetPos limits the position to the current range: with the
    // default upper bound of 100, a start of 3000 would become 100.
    dialog.progress.SetRange(c.lower, c.upper);
    dialog.progress.SetStep(c.step);
    dialog.progress.SetPos(c.start);
    for (int i = 0; i < c.steps; ++i) {
        dialog.progress.StepIt();
    }
    EXPECT_EQ(dialog.progress.GetPos(), c.expected);
}

// Reaching the top exactly does not wrap: 30 * 100 = 3000 stays. Going past it restarts at the
// lower bound without carrying the rest over: 8 + 4 = 12 is above 10 and gives 0, not 2. With
// bounds 5 and 20, 5 + 10 = 15, then 25 is too much and gives 5.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressTest,
                         ::testing::Values(ProgressCase{"one filling", 0, 3000, 100, 0, 30, 3000},
                                           ProgressCase{"past the top starts over", 0, 3000, 100,
                                                        3000, 1, 0},
                                           ProgressCase{"second run", 0, 3000, 100, 3000, 30, 2900},
                                           ProgressCase{"uneven step", 0, 10, 4, 8, 1, 0},
                                           ProgressCase{"countdown", 0, 3, 1, 0, 3, 3},
                                           ProgressCase{"lower bound kept", 5, 20, 10, 0, 2, 5}),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             // GoogleTest does not allow blanks in test names, so they become
                             // underscores.
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST_F(ControlsTest, ProgressStartsAtTheDefaultsAndKeepsItsPositionInRange) {
    int lower = -1;
    int upper = -1;
    dialog.progress.GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 100);
    // The calls return the value from before the change: StepIt gives 0 while the bar moves to 10,
    // and SetPos(500) gives 10 while the position is limited to 100.
    EXPECT_EQ(dialog.progress.StepIt(), 0);
    EXPECT_EQ(dialog.progress.GetPos(), 10);
    EXPECT_EQ(dialog.progress.SetPos(500), 10);
    EXPECT_EQ(dialog.progress.GetPos(), 100);
    // Narrowing the range pulls the position along, from 100 down to the new upper bound of 50.
    dialog.progress.SetRange(0, 50);
    EXPECT_EQ(dialog.progress.GetPos(), 50);
    EXPECT_EQ(dialog.progress.SetStep(3), 10);
}

TEST_F(ControlsTest, ListLinesComeBackByteForByte) {
    std::string everyByte;
    // The string begins with a zero byte, so a conversion that stopped at the first zero would
    // return an empty line.
    for (int c = 0; c < 256; ++c) {
        everyByte.push_back(static_cast<char>(c));
    }
    const std::string lines[] = {everyByte, "<b>x</b> <img src=y>", "", "caf\xE9"};
    for (const std::string& line : lines) {
        dialog.list.AddString(line);
    }
    ASSERT_EQ(dialog.list.GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dialog.list.GetText(i), lines[i]) << i;
    }
    // An index one past the last line gives an empty text.
    EXPECT_EQ(dialog.list.GetText(4), "");
}

TEST_F(ControlsTest, ListSelection) {
    EXPECT_EQ(dialog.list.GetCurSel(), LB_ERR);
    dialog.list.AddString("a");
    dialog.list.AddString("b");
    // Adding lines selects none of them; a selection comes only from SetCurSel.
    EXPECT_EQ(dialog.list.GetCurSel(), LB_ERR);
    EXPECT_EQ(dialog.list.SetCurSel(1), 1);
    EXPECT_EQ(dialog.list.GetCurSel(), 1);
    // Clearing the selection returns LB_ERR just as a bad index does, so the result alone does not
    // tell the two apart.
    EXPECT_EQ(dialog.list.SetCurSel(-1), LB_ERR);
    EXPECT_EQ(dialog.list.GetCurSel(), LB_ERR);
    EXPECT_EQ(dialog.list.SetCurSel(2), LB_ERR);
    EXPECT_EQ(dialog.list.GetCurSel(), LB_ERR);
    dialog.list.SetCurSel(0);
    dialog.list.ResetContent();
    EXPECT_EQ(dialog.list.GetCount(), 0);
    EXPECT_EQ(dialog.list.GetCurSel(), LB_ERR);
}

TEST_F(ControlsTest, TextExtentGrowsWithTheTextAndIsWiderThanTheListFont) {
    EXPECT_EQ(dialog.list.GetTextExtent(""), 0);
    const std::string row = "0A1B2C 0 192.168.1.10";
    const int measured = dialog.list.GetTextExtent(row);
    EXPECT_GT(dialog.list.GetTextExtent(row + " "), measured);
    const int drawn =
        QFontMetrics(Widget(IDC_LIST)->font()).horizontalAdvance(QString::fromLatin1(row));
    // The measuring font is wider than the font the list draws with, so a measured width is not a
    // position on the screen.
    EXPECT_GT(measured, drawn);
}

TEST_F(ControlsTest, TextExtentIsTheMeasuringFontsOfTheListFontWhateverItBecomes) {
    const QString row = QStringLiteral("0A1B2C 0 192.168.1.10");
    // Works the width out anew from the list's current font on each call, independently of
    // anything the list may have kept.
    const auto measuringWidth = [&row](const QFont& listFont) {
        return QFontMetrics(MeasuringFont(listFont)).horizontalAdvance(row);
    };
    // Measured once before the font changes, so widths kept from the old font would show up as a
    // wrong result after the change.
    const int before = dialog.list.GetTextExtent(row.toStdString());
    EXPECT_EQ(before, measuringWidth(Widget(IDC_LIST)->font()));

    // A new font of the dialog reaches the list, and its measurements, too.
    QFont larger = Window()->font();
    larger.setPointSize(larger.pointSize() * 2);
    Window()->setFont(larger);
    const int after = dialog.list.GetTextExtent(row.toStdString());
    EXPECT_EQ(after, measuringWidth(Widget(IDC_LIST)->font()));
    EXPECT_GT(after, before);
}

// A unit's control characters must not break its line or push its columns to tab stops.
TEST_F(ControlsTest, ControlCharactersAreDrawnAsSymbolsOnOneLineOfTheListsHeight) {
    auto* list = qobject_cast<QListWidget*>(Widget(IDC_LIST));
    dialog.list.AddString("plain");
    // Pending events are processed first, so that the line has its final height when it is taken
    // as the measure.
    QApplication::processEvents();
    const int lineHeight = list->visualItemRect(list->item(0)).height();
    // The length of 12 is given because the literal contains a zero byte; without it the string
    // would end there and lose the final "d".
    const std::string controls = std::string("a\tb\r\nc\x1B\x7F\x85\x9C\0d", 12);
    // The widest line, whose size every line of the list takes.
    dialog.list.AddString(controls + " and a name much longer than the list is wide");
    QApplication::processEvents();

    EXPECT_EQ(list->visualItemRect(list->item(0)).height(), lineHeight);
    // Only the drawing uses symbols. The text read back keeps the original bytes, on which
    // splitting a chosen line into its fields depends.
    EXPECT_EQ(dialog.list.GetText(1).substr(0, controls.size()), controls);
    const QString drawn = qobject_cast<QStyledItemDelegate*>(list->itemDelegate())
                              ->displayText(list->item(1)->data(Qt::DisplayRole), QLocale());
    // Each byte becomes exactly one character, so the first 12 drawn characters belong to the 12
    // bytes: tab is drawn as U+2409 and zero as U+2400, while 0x85 and 0x9C, which have no symbol
    // of their own, become U+FFFD.
    EXPECT_EQ(drawn.left(static_cast<qsizetype>(controls.size())),
              QStringLiteral("a\u2409b\u240D\u240Ac\u241B\u2421\uFFFD\uFFFD\u2400d"));
}

// Random texts of every byte, with runs of blanks, tabs, U+009C and soft hyphens among them,
// measured in turn as ever longer and then shorter starts of one text (as a list fill does) and
// as texts of their own.
std::vector<std::string> RandomTexts(std::uint32_t seed) {
    // The generator's sequence is fixed by the C++ standard, so the seed in a failure message
    // brings the same texts back.
    std::mt19937 random(seed);
    // The blank stands twice among the five characters to make runs of blanks more likely.
    const std::string specials = std::string("  \t\x9C\xAD", 5);
    std::string text;
    for (int n = 0; n < 80; ++n) {
        // A quarter of the characters are specials, a quarter any byte from 1 to 255, and half
        // printable ones from 0x20 to 0x7E, as 0x20 + 0x5E is the highest sum.
        const auto pick = random() % 4;
        text += pick == 0   ? specials[random() % specials.size()]
                : pick == 1 ? static_cast<char>(1 + random() % 255)
                            : static_cast<char>(0x20 + random() % 0x5F);
    }
    std::vector<std::string> texts;
    for (std::size_t end = 0; end <= text.size(); end += 1 + random() % 7) {
        texts.push_back(text.substr(0, end));
    }
    // The minimum keeps the unsigned count from going below zero: from 80 in steps of 9 the loop
    // reaches 8, then takes off 8 instead of 9 and ends.
    for (std::size_t end = text.size(); end > 0; end -= std::min<std::size_t>(end, 9)) {
        texts.push_back(text.substr(0, end));
    }
    // The second half is no start of the text, so a width carried over from the texts before it
    // would be wrong here.
    texts.push_back(text.substr(text.size() / 2));
    return texts;
}

TEST_F(ControlsTest, TextExtentIsQtsLaidOutWidthOfEveryText) {
    for (const int pointSize : {8, 13}) {
        QFont font = Window()->font();
        font.setPointSize(pointSize);
        Window()->setFont(font);
        // Created after setFont, so the reference follows the font of this round.
        const QFontMetrics laidOut(MeasuringFont(Widget(IDC_LIST)->font()));
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(pointSize) + " pt");
            for (const std::string& text : RandomTexts(seed)) {
                ASSERT_EQ(dialog.list.GetTextExtent(text),
                          laidOut.horizontalAdvance(WithVisibleControls(QString::fromLatin1(text))))
                    << ::testing::PrintToString(text);
            }
        }
    }
}

// Without letter spacing Qt joins "fi", "ffl" and the like into one glyph, which sums of
// characters and pairs cannot follow: such a font is laid out whole.
TEST(TextExtentsTest, FontWithLigaturesIsLaidOut) {
    // DialogFont is used as it is, without going through MeasuringFont, so that the ligatures are
    // present.
    const TextExtents extents(DialogFont());
    const QFontMetrics laidOut(DialogFont());
    for (const std::string text : {"ffi", "office affluent", "fjord ffl\xF1 fl\xBF", "A1 ffi 2"}) {
        EXPECT_EQ(extents.Width(text), laidOut.horizontalAdvance(QString::fromLatin1(text)))
            << text;
    }
}

TEST_F(ControlsTest, LinesAddedWithRedrawOffGoInWhenItIsOn) {
    dialog.list.AddString("before");
    dialog.list.SetRedraw(FALSE);
    EXPECT_FALSE(Widget(IDC_LIST)->updatesEnabled());
    // The returned indexes count the held lines as if they were already in the list: "before" is
    // 0, so these are 1 and 2.
    EXPECT_EQ(dialog.list.AddString("one"), 1);
    EXPECT_EQ(dialog.list.AddString("two"), 2);
    EXPECT_EQ(dialog.list.GetCount(), 3);
    dialog.list.SetRedraw(TRUE);
    EXPECT_TRUE(Widget(IDC_LIST)->updatesEnabled());
    // The count is the same before and after redraw is switched on, so held lines are neither lost
    // nor added twice.
    EXPECT_EQ(dialog.list.GetCount(), 3);
    EXPECT_EQ(dialog.list.GetText(2), "two");
    EXPECT_EQ(dialog.list.SetCurSel(1), 1);
    EXPECT_EQ(dialog.list.GetText(dialog.list.GetCurSel()), "one");
}

TEST_F(ControlsTest, HeldLinesCanBeReadSelectedAndRemoved) {
    dialog.list.SetRedraw(FALSE);
    dialog.list.AddString("one");
    dialog.list.AddString("two");
    EXPECT_EQ(dialog.list.GetText(1), "two");
    EXPECT_EQ(dialog.list.SetCurSel(0), 0);
    dialog.list.AddString("three");
    // Resetting drops the held lines too. Otherwise "one", "two" and "three" would appear before
    // "four" once redraw is on.
    dialog.list.ResetContent();
    dialog.list.AddString("four");
    dialog.list.SetRedraw(TRUE);
    EXPECT_EQ(dialog.list.GetCount(), 1);
    EXPECT_EQ(dialog.list.GetText(0), "four");
}

// Lines of one height are laid out from one line's size; the list still scrolls exactly as far
// as one that sizes every line, wherever its widest line stands and however it was filled.
TEST_F(ControlsTest, ListScrollsAsFarAsItsWidestLine) {
    auto* list = qobject_cast<QListWidget*>(Widget(IDC_LIST));
    QListWidget everyLineSized(Window());
    everyLineSized.setGeometry(list->geometry());
    // Frame, geometry and scroll bar policies are made equal because they determine the visible
    // area, and with it how far a list can scroll.
    everyLineSized.setFrameShape(list->frameShape());
    // As a list box with WS_HSCROLL.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    everyLineSized.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    everyLineSized.setVerticalScrollBarPolicy(list->verticalScrollBarPolicy());
    everyLineSized.show();
    // The widest line stands in the middle, so taking the width from the first or the last line
    // would give too short a range.
    const std::vector<std::string> lines = {
        "short", "0A1B2C 0 10.0.0.10 a name much longer than the list is wide, and more", "mid"};
    for (const bool redraw : {true, false}) {
        SCOPED_TRACE(redraw ? "added one by one" : "added with redraw off");
        dialog.list.ResetContent();
        everyLineSized.clear();
        dialog.list.SetRedraw(redraw ? TRUE : FALSE);
        for (const std::string& line : lines) {
            dialog.list.AddString(line);
            everyLineSized.addItem(QString::fromLatin1(line));
        }
        dialog.list.SetRedraw(TRUE);
        // The list is laid out when its events are processed, so the scroll ranges are not up to
        // date before this.
        QApplication::processEvents();
        // The reference has to scroll at all, or the comparison below would only find 0 equal to
        // 0.
        EXPECT_GT(everyLineSized.horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(list->horizontalScrollBar()->maximum(),
                  everyLineSized.horizontalScrollBar()->maximum());
        EXPECT_EQ(list->verticalScrollBar()->maximum(),
                  everyLineSized.verticalScrollBar()->maximum());
    }
}

TEST_F(ControlsTest, StaticTextsAreShownAsWrittenAndReadBackByteForByte) {
    CWnd* label = dialog.GetDlgItem(IDC_NOTIFY);
    const std::string text = "<b>A&B</b> \xFF";
    label->SetWindowText(text);
    EXPECT_EQ(label->GetWindowText(), text);
    const auto* qlabel = qobject_cast<QLabel*>(label->GetSafeHwnd());
    // Plain text keeps the tags from being rendered as markup, and the text comparison below shows
    // that the "&" is kept as well.
    EXPECT_EQ(qlabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(qlabel->text(), QString::fromLatin1(text));
}

TEST_F(ControlsTest, CheckBoxStates) {
    auto* box = dialog.GetDlgItem<CButton>(IDC_CHECK);
    ASSERT_NE(box, nullptr);
    // The loop ends with the unchecked state, from which the click below has to lead to the
    // checked one.
    for (const int state : {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}) {
        box->SetCheck(state);
        EXPECT_EQ(box->GetCheck(), state);
    }
    QTest::mouseClick(Widget(IDC_CHECK), Qt::LeftButton);
    EXPECT_EQ(box->GetCheck(), BST_CHECKED);
}

TEST_F(ControlsTest, ShowEnableAndFocusAreImmediate) {
    CWnd* beta = dialog.GetDlgItem(IDC_BETA);
    // ShowWindow returns whether the window was visible before, so hiding a visible one gives true
    // and showing it again gives false.
    EXPECT_TRUE(beta->ShowWindow(SW_HIDE));
    EXPECT_FALSE(beta->IsWindowVisible());
    EXPECT_FALSE(beta->ShowWindow(SW_SHOW));
    EXPECT_TRUE(beta->IsWindowVisible());
    // EnableWindow returns whether the window was disabled before, not whether the call succeeded:
    // false for the first call and true for the second.
    EXPECT_FALSE(beta->EnableWindow(FALSE));
    EXPECT_FALSE(beta->IsWindowEnabled());
    EXPECT_TRUE(beta->EnableWindow(TRUE));
    dialog.GetDlgItem(IDC_CHECK)->SetFocus();
    EXPECT_EQ(Focused(), Widget(IDC_CHECK));
    EXPECT_FALSE(dialog.GetDlgItem(IDC_HIDDEN)->IsWindowVisible());
}

TEST_F(ControlsTest, KindsOfControlObjects) {
    EXPECT_NE(dialog.GetDlgItem<CListBox>(IDC_LIST), nullptr);
    EXPECT_NE(dialog.GetDlgItem<CProgressCtrl>(IDC_PROGRESS), nullptr);
    EXPECT_NE(dialog.GetDlgItem<CIPAddressCtrl>(IDC_IP), nullptr);
    EXPECT_NE(dialog.GetDlgItem<CButton>(IDC_ALPHA), nullptr);
    // Asking for the wrong kind of control gives null, as does an ID that is not in the dialog, so
    // callers can test the pointer.
    EXPECT_EQ(dialog.GetDlgItem<CListBox>(IDC_PROGRESS), nullptr);
    EXPECT_EQ(dialog.GetDlgItem(999), nullptr);
}

TEST(Menu, ItemsInOrder) {
    CMenu menu;
    menu.AppendMenu(MF_STRING, 0xF020, "&Minimize");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, 0x0010, "&About");
    ASSERT_EQ(menu.GetMenuItemCount(), 3);
    EXPECT_EQ(menu.GetMenuItemID(0), 0xF020u);
    EXPECT_TRUE(menu.IsSeparator(1));
    // A separator takes up a position of its own but has the ID 0, so "&About" stands at 2.
    EXPECT_EQ(menu.GetMenuItemID(1), 0u);
    EXPECT_EQ(menu.GetMenuString(2), "&About");
    // A position past the end gives an empty text and is no separator.
    EXPECT_EQ(menu.GetMenuString(3), "");
    EXPECT_FALSE(menu.IsSeparator(3));
}

}  // namespace
}  // namespace quernet::test
