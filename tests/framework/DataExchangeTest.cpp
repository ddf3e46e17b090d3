/*
 * Checks how values move between a dialog's members and its controls: UpdateData(FALSE) writes
 * members into controls, UpdateData(TRUE) reads them back. The fixture's dialog has a window and
 * has already run one exchange, so its tests change one side, call UpdateData and look at the
 * other. Two tests build their own dialog, as they need a member of the wrong kind or no window.
 */
#include <climits>
#include <stdexcept>

#include "TestDialog.h"

namespace quernet::test {
namespace {

using DataExchangeTest = TestDialogFixture;

TEST_F(DataExchangeTest, ControlAttachesOnTheFirstExchangeOnly) {
    // OnInitDialog made the first exchange.
    EXPECT_EQ(dialog.list.GetSafeHwnd(), Widget(IDC_LIST));
    EXPECT_EQ(dialog.ip.GetSafeHwnd(), Widget(IDC_IP));
    // Moves the member to another control, so that a second attachment by the next exchange would
    // show: the handle would be back at IDC_LIST.
    dialog.list.Detach();
    dialog.list.Attach(Widget(IDC_ALPHA));
    dialog.UpdateData(FALSE);
    EXPECT_EQ(dialog.list.GetSafeHwnd(), Widget(IDC_ALPHA));
}

TEST_F(DataExchangeTest, ControlObjectsShareTheControlsState) {
    dialog.list.AddString("row");
    EXPECT_EQ(dialog.GetDlgItem<CListBox>(IDC_LIST)->GetText(0), "row");
}

class WrongKindDialog : public CDialog {
  public:
    WrongKindDialog() : CDialog(TEST_TEMPLATE) {}
    CProgressCtrl misplaced;

  protected:
    // Leaves out the base class's initialisation, which would run the exchange, so that the throw
    // comes from the test's own UpdateData call and not from Create.
    BOOL OnInitDialog() override { return TRUE; }
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_LIST, misplaced); }
};

TEST(DataExchange, ControlOfAnotherKindIsRefused) {
    WrongKindDialog dialog;
    dialog.Create();
    EXPECT_THROW(dialog.UpdateData(FALSE), std::logic_error);
    EXPECT_EQ(dialog.misplaced.GetSafeHwnd(), nullptr);
}

TEST_F(DataExchangeTest, TextBothWaysByteForByte) {
    EXPECT_EQ(dialog.GetDlgItem(IDC_NOTIFY)->GetWindowText(), "Notify");
    std::string bytes;
    // Covers the 255 byte values other than zero, including those above 127, which are not valid
    // UTF-8 on their own.
    for (int c = 1; c < 256; ++c) {
        bytes.push_back(static_cast<char>(c));
    }
    dialog.text = bytes;
    dialog.UpdateData(FALSE);
    // Emptied so that the comparison cannot pass on the string left from the write.
    dialog.text.clear();
    dialog.UpdateData(TRUE);
    EXPECT_EQ(dialog.text, bytes);
    dialog.GetDlgItem(IDC_NOTIFY)->SetWindowText("");
    dialog.UpdateData(TRUE);
    EXPECT_EQ(dialog.text, "");
}

struct CheckCase {
    int member;
    int memberAfter;
    int shown;
};

class CheckExchangeTest : public TestDialogFixture,
                          public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckExchangeTest, IntoTheControlClampsToZeroOutsideZeroToTwo) {
    dialog.check = GetParam().member;
    dialog.UpdateData(FALSE);
    EXPECT_EQ(dialog.check, GetParam().memberAfter);
    EXPECT_EQ(dialog.GetDlgItem<CButton>(IDC_CHECK)->GetCheck(), GetParam().shown);
    // No case shows 99, so the member can match only if the read stores into it. With member 3,
    // the write leaves 0 and an unchecked box, and the read then turns 99 into 0.
    dialog.check = 99;
    dialog.UpdateData(TRUE);
    EXPECT_EQ(dialog.check, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Values, CheckExchangeTest,
    ::testing::Values(CheckCase{0, 0, BST_UNCHECKED}, CheckCase{1, 1, BST_CHECKED},
                      CheckCase{2, 2, BST_INDETERMINATE}, CheckCase{3, 0, BST_UNCHECKED},
                      CheckCase{-1, 0, BST_UNCHECKED}, CheckCase{INT_MIN, 0, BST_UNCHECKED}));

TEST(DataExchange, NothingWithoutAWindow) {
    TestDialog dialog;
    EXPECT_FALSE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.list.GetSafeHwnd(), nullptr);
}

}  // namespace
}  // namespace quernet::test
