/*
 * Drives the dialog's IP address control with simulated keys, mouse clicks and pastes, then
 * compares the address it reports. The fixture focuses the control; typing and pasting go to
 * whichever widget holds the focus at that moment, so a test's result depends on the fields
 * passing the focus on correctly. Values are compared as one array of the filled-field count and
 * the four fields, and several tests also check which field ended up focused.
 */
#include <QClipboard>
#include <QLineEdit>

#include "TestDialog.h"

namespace quernet::test {
namespace {

class IpAddressCtrlTest : public TestDialogFixture {
  protected:
    // The base fixture has already created the dialog and waited for its window to become active,
    // so the control exists and can take the focus here.
    IpAddressCtrlTest() { dialog.GetDlgItem(IDC_IP)->SetFocus(); }

    // A blank field and a typed 0 both read as 0; only the leading count tells them apart.
    std::array<int, 5> Read() const {
        std::array<BYTE, 4> f{};
        const int count = dialog.ip.GetAddress(f[0], f[1], f[2], f[3]);
        return {count, f[0], f[1], f[2], f[3]};
    }
    // Tests take index 0 to 3 as the fields from left to right, so they rely on the order
    // findChildren returns.
    QList<QLineEdit*> Fields() const { return Widget(IDC_IP)->findChildren<QLineEdit*>(); }
    // Each key goes to whatever has the focus, as typing does.
    static void Type(const char* keys) {
        // The focus is looked up again for each key, because a '.' or a third digit can move it in
        // mid-string.
        for (; *keys; ++keys) {
            QTest::keyClick(Focused(), *keys);
        }
    }
    void Paste(const char* text) {
        QApplication::clipboard()->setText(QString::fromLatin1(text));
        QTest::keyClick(Focused(), Qt::Key_V, Qt::ControlModifier);
    }
};

struct TypingCase {
    const char* keys;
    std::array<int, 5> expected;  // count of filled fields, then the four fields
};

class IpTypingTest : public IpAddressCtrlTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(IpTypingTest, FieldsFromKeys) {
    Type(GetParam().keys);
    EXPECT_EQ(Read(), GetParam().expected) << GetParam().keys;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, IpTypingTest,
    ::testing::Values(TypingCase{"192.168.1.10", {4, 192, 168, 1, 10}},
                      TypingCase{"1921681", {3, 192, 168, 1, 0}},  // a third digit moves on
                      TypingCase{".5", {1, 5, 0, 0, 0}},           // '.' in a blank field stays
                      TypingCase{"1..2", {2, 1, 2, 0, 0}},
                      TypingCase{"300", {1, 255, 0, 0, 0}},  // over 255 becomes 255
                      TypingCase{"010.0.0.1", {4, 10, 0, 0, 1}},
                      TypingCase{"1a.b2", {2, 1, 2, 0, 0}},  // only digits go in
                      TypingCase{"255.255.255.2559", {4, 255, 255, 255, 255}},
                      TypingCase{"", {0, 0, 0, 0, 0}}));

TEST_F(IpAddressCtrlTest, LeavingAFieldShowsItsValue) {
    // The third digit moves the focus on, and leaving the field rewrites 007 as 7.
    Type("007");
    EXPECT_EQ(Fields()[0]->text(), QStringLiteral("7"));
    EXPECT_EQ(Focused(), Fields()[1]);
}

TEST_F(IpAddressCtrlTest, BackspaceInABlankFieldGoesBack) {
    Type("1.2");
    QTest::keyClick(Focused(), Qt::Key_Backspace);  // deletes the 2
    EXPECT_EQ(Focused(), Fields()[1]);
    QTest::keyClick(Focused(), Qt::Key_Backspace);  // the field is blank: back to the first
    EXPECT_EQ(Focused(), Fields()[0]);
    QTest::keyClick(Focused(), Qt::Key_Backspace);  // deletes the 1
    EXPECT_EQ(Read(), (std::array<int, 5>{0, 0, 0, 0, 0}));
}

TEST_F(IpAddressCtrlTest, ArrowsCrossFieldBorders) {
    // The cursor starts behind the 4. Two steps left reach the start of the second field and the
    // third crosses into the first, landing at its end, which is why a single step right crosses
    // back.
    Type("12.34");
    QTest::keyClick(Focused(), Qt::Key_Left);
    QTest::keyClick(Focused(), Qt::Key_Left);
    QTest::keyClick(Focused(), Qt::Key_Left);
    EXPECT_EQ(Focused(), Fields()[0]);
    QTest::keyClick(Focused(), Qt::Key_Right);
    EXPECT_EQ(Focused(), Fields()[1]);
}

TEST_F(IpAddressCtrlTest, DeleteRemovesTheDigitAfterTheCursorInItsField) {
    Type("12.34");
    // Home puts the cursor before the 3, so Delete turns 34 into 4.
    QTest::keyClick(Focused(), Qt::Key_Home);
    QTest::keyClick(Focused(), Qt::Key_Delete);
    EXPECT_EQ(Read(), (std::array<int, 5>{2, 12, 4, 0, 0}));
    QTest::keyClick(Focused(), Qt::Key_End);
    QTest::keyClick(Focused(), Qt::Key_Delete);  // nothing after the cursor: the next field stays
    EXPECT_EQ(Read(), (std::array<int, 5>{2, 12, 4, 0, 0}));
    EXPECT_EQ(Focused(), Fields()[1]);
}

TEST_F(IpAddressCtrlTest, HomeAndEndMoveWithinTheField) {
    Type("5");
    QTest::keyClick(Focused(), Qt::Key_Home);
    // Goes in before the 5 and gives 15. With only two digits in the field the focus stays.
    Type("1");
    EXPECT_EQ(Read(), (std::array<int, 5>{1, 15, 0, 0, 0}));
    EXPECT_EQ(Focused(), Fields()[0]);
    QTest::keyClick(Focused(), Qt::Key_End);
    Type("0");  // a third digit at the end moves on
    EXPECT_EQ(Read(), (std::array<int, 5>{1, 150, 0, 0, 0}));
    EXPECT_EQ(Focused(), Fields()[1]);
}

TEST_F(IpAddressCtrlTest, TypingOverASelectionReplacesIt) {
    dialog.ip.SetAddress(MAKEIPADDRESS(10, 20, 30, 40));
    // The double click both focuses the second field and selects its number. The assertion below
    // makes sure of the selection, since without one the 9 would be added to the 20 instead of
    // replacing it.
    QTest::mouseDClick(Fields()[1], Qt::LeftButton);
    ASSERT_EQ(Fields()[1]->selectedText(), QStringLiteral("20"));
    Type("9");
    EXPECT_EQ(Read(), (std::array<int, 5>{4, 10, 9, 30, 40}));
}

struct PasteCase {
    const char* text;
    std::array<int, 5> expected;
};

class IpPasteTest : public IpAddressCtrlTest, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(IpPasteTest, DottedAddressesFillAllFour) {
    Paste(GetParam().text);
    EXPECT_EQ(Read(), GetParam().expected) << GetParam().text;
}

// Blanks around an address and leading zeros are accepted, and 300 is capped at 255 as in typing.
// A lone number goes into the focused field, while three parts or letters change nothing.
INSTANTIATE_TEST_SUITE_P(Clipboard, IpPasteTest,
                         ::testing::Values(PasteCase{"10.20.30.40", {4, 10, 20, 30, 40}},
                                           PasteCase{" 192.168.001.010\n", {4, 192, 168, 1, 10}},
                                           PasteCase{"300.1.2.3", {4, 255, 1, 2, 3}},
                                           PasteCase{"12", {1, 12, 0, 0, 0}},
                                           PasteCase{"1.2.3", {0, 0, 0, 0, 0}},
                                           PasteCase{"abc", {0, 0, 0, 0, 0}}));

TEST_F(IpAddressCtrlTest, PastingIntoALaterFieldStillFillsAllFour) {
    // Leaves the focus in the second field; the paste must still start at the first and overwrite
    // the 1.
    Type("1.");
    Paste("9.8.7.6");
    EXPECT_EQ(Read(), (std::array<int, 5>{4, 9, 8, 7, 6}));
}

TEST_F(IpAddressCtrlTest, SetAndClear) {
    dialog.ip.SetAddress(MAKEIPADDRESS(192, 168, 1, 10));
    EXPECT_EQ(Read(), (std::array<int, 5>{4, 192, 168, 1, 10}));
    EXPECT_FALSE(dialog.ip.IsBlank());
    dialog.ip.ClearAddress();
    EXPECT_EQ(Read(), (std::array<int, 5>{0, 0, 0, 0, 0}));
    EXPECT_TRUE(dialog.ip.IsBlank());
}

TEST_F(IpAddressCtrlTest, EnabledAndDisabledAsOne) {
    dialog.ip.EnableWindow(FALSE);
    // A child of a disabled widget also reports itself disabled, so this holds whether the control
    // disables its fields or their parent.
    for (QLineEdit* field : Fields()) {
        EXPECT_FALSE(field->isEnabled());
    }
    dialog.ip.EnableWindow(TRUE);
    for (QLineEdit* field : Fields()) {
        EXPECT_TRUE(field->isEnabled());
    }
}

TEST_F(IpAddressCtrlTest, TabLeavesTheWholeControlFromAnyField) {
    Type("1.2.");
    EXPECT_EQ(Focused(), Fields()[2]);
    QTest::keyClick(Focused(), Qt::Key_Tab);
    EXPECT_EQ(Focused(), Widget(IDC_BETA));
    // Coming back enters at the first field, not at the third, where the focus was before Tab.
    QTest::keyClick(Focused(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), Fields()[0]);
}

}  // namespace
}  // namespace quernet::test
