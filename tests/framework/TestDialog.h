/*
 * Gives the framework tests a real window to act on. TEST_TEMPLATE lays out the controls,
 * TestDialog binds some of them to members and routes their messages to handlers, and the handlers
 * append to a list of strings that tests compare. The fixture creates the dialog before a test
 * body starts and offers shortcuts to its widgets, the focus and the keyboard. Tests steer the
 * system command and timer handlers through public members, which they set before causing the
 * message.
 */
#pragma once
// A small dialog with one control of each kind, a message map that records what reaches it,
// and a fixture that shows it modelessly with the message boxes recorded.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ContextMenuRequest.h"
#include "Controls.h"
#include "Dialog.h"
#include "DialogTemplate.h"
#include "MessageBoxRecorder.h"

namespace quernet::test {

// The IDs must stay distinct: the message map, the data exchange and GetDlgItem tell controls
// apart by them.
inline constexpr int IDC_ALPHA = 100;
inline constexpr int IDC_HIDDEN = 101;
inline constexpr int IDC_NOTIFY = 102;
inline constexpr int IDC_PLAIN = 103;
inline constexpr int IDC_CHECK = 104;
inline constexpr int IDC_LIST = 105;
inline constexpr int IDC_IP = 106;
inline constexpr int IDC_IP_OFF = 107;
inline constexpr int IDC_PROGRESS = 108;
inline constexpr int IDC_BETA = 109;
inline constexpr int IDC_THROW = 110;

// Order and styles matter to the tests. Tab from IDC_IP is expected to reach IDC_BETA, past the
// disabled IDC_IP_OFF and the progress bar, which has no WS_TABSTOP. Of the two labels only
// IDC_NOTIFY has SS_NOTIFY, the style that makes a static control report clicks.
inline constexpr DialogItem TEST_ITEMS[] = {
    {ControlKind::PushButton, IDC_ALPHA, "&Alpha", 5, 5, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::PushButton, IDC_HIDDEN, "", 60, 5, 10, 10, WS_HIDDEN | WS_TABSTOP},
    {ControlKind::Static, IDC_NOTIFY, "Notify", 5, 25, 50, 10, SS_NOTIFY},
    {ControlKind::Static, IDC_PLAIN, "Plain", 60, 25, 50, 10},
    {ControlKind::CheckBox, IDC_CHECK, "Check", 5, 40, 50, 10, WS_TABSTOP},
    {ControlKind::ListBox, IDC_LIST, "", 5, 55, 150, 40,
     LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {ControlKind::IpAddress, IDC_IP, "", 5, 100, 100, 11, WS_TABSTOP},
    {ControlKind::IpAddress, IDC_IP_OFF, "", 110, 100, 100, 11, WS_TABSTOP | WS_DISABLED},
    {ControlKind::Progress, IDC_PROGRESS, "", 5, 115, 100, 6},
    {ControlKind::PushButton, IDC_BETA, "Beta", 5, 125, 50, 14, WS_TABSTOP},
    {ControlKind::PushButton, IDC_THROW, "Throw", 60, 125, 50, 14},
};

// A free spot: the lower right corner has no control.
inline constexpr DialogTemplate TEST_TEMPLATE{"Test dialog", 220, 160, 0, TEST_ITEMS};

class TestDialog : public CDialog {
  public:
    TestDialog() : CDialog(TEST_TEMPLATE) {}

    // What the handlers recorded, in order of arrival.
    std::vector<std::string> calls;
    // When false, a system command is recorded but not passed to Default().
    bool passSysCommandsOn = true;
    /// Run inside the handlers, after the call is recorded (and before Default()).
    std::function<void()> inSysCommand;
    std::function<void()> inTimer;
    // Starts as the label's text in the template, so writing it to the control changes nothing.
    std::string text = "Notify";
    int check = 0;
    // These three are attached to their controls by DoDataExchange, so they are usable only once
    // the dialog has been created.
    CListBox list;
    CProgressCtrl progress;
    CIPAddressCtrl ip;

    using CDialog::GetMessageMap;

  protected:
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_LIST, list);
        DDX_Control(pDX, IDC_PROGRESS, progress);
        DDX_Control(pDX, IDC_IP, ip);
        DDX_Text(pDX, IDC_NOTIFY, text);
        DDX_Check(pDX, IDC_CHECK, check);
    }

    const MessageMap& GetMessageMap() const override {
        // Static because the function returns a reference. OnPlain is mapped although IDC_PLAIN
        // lacks SS_NOTIFY: a click that came through by mistake would then show up in calls.
        static const MessageMap map = {
            {BN_CLICKED, IDC_ALPHA, &TestDialog::OnAlpha},
            {BN_CLICKED, IDC_HIDDEN, &TestDialog::OnHidden},
            {BN_CLICKED, IDC_BETA, &TestDialog::OnBeta},
            {BN_CLICKED, IDC_CHECK, &TestDialog::OnCheck},
            {BN_CLICKED, IDC_THROW, &TestDialog::OnThrow},
            {STN_CLICKED, IDC_NOTIFY, &TestDialog::OnNotify},
            {STN_CLICKED, IDC_PLAIN, &TestDialog::OnPlain},
            {LBN_DBLCLK, IDC_LIST, &TestDialog::OnDblclkList},
            {LBN_SETFOCUS, IDC_LIST, &TestDialog::OnSetfocusList},
            {WM_SYSCOMMAND, &TestDialog::OnSysCommand},
            {WM_TIMER, &TestDialog::OnTimer},
            {WM_HELP, &TestDialog::OnHelpInfo},
        };
        return map;
    }

  private:
    void OnAlpha() { calls.emplace_back("alpha"); }
    void OnHidden() { calls.emplace_back("hidden"); }
    void OnBeta() { calls.emplace_back("beta"); }
    void OnCheck() { calls.emplace_back("check"); }
    // Records nothing; it lets an exception leave a message handler.
    void OnThrow() { throw std::invalid_argument("bad row"); }
    void OnNotify() { calls.emplace_back("notify"); }
    void OnPlain() { calls.emplace_back("plain"); }
    void OnDblclkList() { calls.emplace_back("dblclk"); }
    void OnSetfocusList() { calls.emplace_back("setfocus"); }
    // The command is recorded in decimal, so SC_CLOSE (0xF060) appears as "sys 61536".
    void OnSysCommand(UINT nID, LPARAM) {
        calls.emplace_back("sys " + std::to_string(nID));
        if (inSysCommand) {
            inSysCommand();
        }
        if (passSysCommandsOn) {
            Default();
        }
    }
    void OnTimer(UINT_PTR nIDEvent) {
        calls.emplace_back("timer " + std::to_string(nIDEvent));
        if (inTimer) {
            inTimer();
        }
    }
    // Help for IDC_ALPHA is recorded as "help 100". TRUE reports the message as handled.
    BOOL OnHelpInfo(HELPINFO* info) {
        calls.emplace_back("help " + std::to_string(info->iCtrlId));
        return TRUE;
    }
};

class TestDialogFixture : public ::testing::Test {
  protected:
    // Keys go to the focused widget, and there is none until the window is active, hence the wait.
    // EXPECT_TRUE is used because GoogleTest's fatal assertions cannot be used in a constructor.
    TestDialogFixture() {
        dialog.Create();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Window()));
    }

    QWidget* Window() const { return dialog.GetSafeHwnd(); }
    QWidget* Widget(int id) const { return dialog.GetDlgItem(id)->GetSafeHwnd(); }
    static QWidget* Focused() { return QApplication::focusWidget(); }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(Focused(), static_cast<Qt::Key>(key), modifiers);
    }

    // Five pixels in from the corner is clear of every control: in the template they end at x 210
    // of 220 and y 139 of 160.
    void RightClickOnAFreeSpot() {
        SendContextMenuRequest(Window(), QPoint(Window()->width() - 5, Window()->height() - 5));
    }

    // Declared before the dialog, so it is built first and destroyed last, and is in place for the
    // dialog's whole life.
    MessageBoxRecorder boxes;
    TestDialog dialog;
};

}  // namespace quernet::test
