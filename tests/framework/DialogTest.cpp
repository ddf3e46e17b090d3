/*
 * Drives dialogs with simulated keys, clicks and menu requests, then checks which handlers ran,
 * how the dialog ended and what its window shows. Fixture tests work on an open dialog that logs
 * handler calls in `calls`; several clear the log after moving the focus, because the list logs
 * that too. Tests of modal boxes create a ModalDriver before the blocking call, as its callback is
 * what runs while the box is open. What the callback sees is copied into locals and checked after
 * the call returns. Other message boxes go to a recorder, which keeps their text, caption, type
 * and owner.
 */
#include <gtest/gtest-spi.h>

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ModalDriver.h"
#include "TestDialog.h"
#include "WinApp.h"
#include "qt/Metrics.h"

namespace quernet::test {
namespace {

// Gives null both when no popup is open and when the open one is not a QMenu, so callers can test
// for "no menu" and assert on a menu in the same way.
QMenu* OpenPopup() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

using DialogTest = TestDialogFixture;

TEST_F(DialogTest, EnterWithTheFocusOffPushButtonsClicksTheDefaultEvenWhenHidden) {
    dialog.SetDefID(IDC_HIDDEN);
    for (const int id : {IDC_LIST, IDC_CHECK, IDC_IP}) {
        dialog.GetDlgItem(id)->SetFocus();
        // Focusing the list logs "setfocus", so the log is emptied between moving the focus and
        // pressing the key.
        dialog.calls.clear();
        Key(Qt::Key_Return);
        EXPECT_EQ(dialog.calls, std::vector<std::string>{"hidden"}) << id;
    }
}

TEST_F(DialogTest, EnterOnAPushButtonClicksThatButton) {
    dialog.SetDefID(IDC_HIDDEN);
    dialog.GetDlgItem(IDC_BETA)->SetFocus();
    // Qt reports the numeric keypad's Enter as Key_Enter and the main one as Key_Return; the other
    // Enter tests send Key_Return, so this one covers the keypad.
    Key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(dialog.calls, std::vector<std::string>{"beta"});
}

TEST_F(DialogTest, EnterDoesNothingWhenTheDefaultControlIsDisabled) {
    dialog.SetDefID(IDC_BETA);
    dialog.GetDlgItem(IDC_BETA)->EnableWindow(FALSE);
    dialog.GetDlgItem(IDC_CHECK)->SetFocus();
    Key(Qt::Key_Return);
    EXPECT_TRUE(dialog.calls.empty());
}

TEST_F(DialogTest, TheFirstDefaultPushButtonStartsAsDefaultAndSetDefIdMovesIt) {
    EXPECT_EQ(dialog.GetDefID(), IDC_ALPHA);
    EXPECT_TRUE(qobject_cast<QPushButton*>(Widget(IDC_ALPHA))->isDefault());
    dialog.SetDefID(IDC_BETA);
    EXPECT_EQ(dialog.GetDefID(), IDC_BETA);
    EXPECT_FALSE(qobject_cast<QPushButton*>(Widget(IDC_ALPHA))->isDefault());
    EXPECT_TRUE(qobject_cast<QPushButton*>(Widget(IDC_BETA))->isDefault());
}

// The ways a user closes a dialog: Escape runs the cancel command itself; the close box and
// Alt+F4 are the close system command, which ends the dialog only when the handler passes it on.
enum class Closing { Escape, CloseBox, AltF4 };

// One way of closing, with or without the handler passing system commands on. `calls` is the log
// expected afterwards, and `ends` tells whether the dialog should finish with IDCANCEL or stay
// open without a result.
struct ClosingCase {
    const char* name;
    Closing closing;
    bool passSysCommandsOn;
    std::vector<std::string> calls;
    bool ends;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const ClosingCase& c, std::ostream* os) {
    *os << c.name;
}

// Has to stay above CLOSING_CASES: objects in one source file are initialised in the order of
// their definitions, and the table copies this string while it is being built.
const std::string SYS_CLOSE = "sys " + std::to_string(SC_CLOSE);

const ClosingCase CLOSING_CASES[] = {
    {"Escape", Closing::Escape, true, {}, true},
    {"EscapeWithSystemCommandsKept", Closing::Escape, false, {}, true},
    {"CloseBox", Closing::CloseBox, true, {SYS_CLOSE}, true},
    {"CloseBoxWithSystemCommandsKept", Closing::CloseBox, false, {SYS_CLOSE}, false},
    {"AltF4", Closing::AltF4, true, {SYS_CLOSE}, true},
    {"AltF4WithSystemCommandsKept", Closing::AltF4, false, {SYS_CLOSE}, false},
};

class DialogClosingTest : public TestDialogFixture,
                          public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(DialogClosingTest, EndsTheDialogWithCancelOrKeepsIt) {
    const ClosingCase& c = GetParam();
    dialog.passSysCommandsOn = c.passSysCommandsOn;
    dialog.GetDlgItem(IDC_LIST)->SetFocus();
    // Drops the "setfocus" entry that focusing the list has just made, so that only the closing
    // itself is compared.
    dialog.calls.clear();
    switch (c.closing) {
        case Closing::Escape:
            Key(Qt::Key_Escape);
            break;
        case Closing::CloseBox:
            Window()->close();
            break;
        case Closing::AltF4:
            Key(Qt::Key_F4, Qt::AltModifier);
            break;
    }
    EXPECT_EQ(dialog.calls, c.calls);
    // An empty optional means that EndDialog has not taken effect, which differs from having ended
    // with some value. So a kept dialog is compared with nullopt and a closed one with IDCANCEL.
    EXPECT_EQ(dialog.GetEndResult(), c.ends ? std::optional<INT_PTR>(IDCANCEL) : std::nullopt);
    EXPECT_EQ(Window()->isVisible(), !c.ends);
}

INSTANTIATE_TEST_SUITE_P(Ways, DialogClosingTest, ::testing::ValuesIn(CLOSING_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, MinimizeByDefaultProcessing) {
    // Appended items go to the end of the menu, which is why the popup's last action is the one
    // triggered below.
    dialog.GetSystemMenu()->AppendMenu(MF_STRING, SC_MINIMIZE, "&Minimize");
    RightClickOnAFreeSpot();
    QMenu* menu = OpenPopup();
    ASSERT_NE(menu, nullptr);
    menu->actions().back()->trigger();
    // Handles pending events first, so that a command delivered through the event queue has
    // reached the dialog before the checks.
    QApplication::processEvents();
    EXPECT_EQ(dialog.calls, std::vector<std::string>{"sys " + std::to_string(SC_MINIMIZE)});
    EXPECT_TRUE(Window()->isMinimized());
}

TEST_F(DialogTest, SystemMenuStartsWithCloseAndShowsAppendedItemsOnAFreeSpot) {
    CMenu* menu = dialog.GetSystemMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetMenuItemCount(), 1);
    EXPECT_EQ(menu->GetMenuString(0), "&Close\tAlt+F4");
    EXPECT_EQ(menu->GetMenuItemID(0), SC_CLOSE);
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, 0x0010, "&About ...");

    RightClickOnAFreeSpot();
    QMenu* popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    const QList<QAction*> actions = popup->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("&Close\tAlt+F4"));
    EXPECT_TRUE(actions[1]->isSeparator());
    actions[2]->trigger();
    QApplication::processEvents();
    // The logged number is decimal: the item was added with the ID 0x0010, which is 16.
    EXPECT_EQ(dialog.calls, std::vector<std::string>{"sys 16"});
}

TEST_F(DialogTest, RightClickOnAControlOpensNoMenu) {
    for (const int id : {IDC_BETA, IDC_LIST, IDC_IP, IDC_NOTIFY}) {
        // The request is sent to the dialog's window, not to the control, at the centre of the
        // control's rectangle. The menu must therefore be held back because of the position, even
        // over a label such as IDC_NOTIFY.
        SendContextMenuRequest(Window(), Widget(id)->geometry().center());
        EXPECT_EQ(OpenPopup(), nullptr) << id;
    }
}

TEST_F(DialogTest, AltSpaceOpensTheSystemMenu) {
    dialog.GetDlgItem(IDC_BETA)->SetFocus();
    Key(Qt::Key_Space, Qt::AltModifier);
    QMenu* popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(dialog.calls.empty());  // the button was not pressed
    popup->close();
}

TEST_F(DialogTest, F1AnywhereSendsHelpWithTheFocusedControl) {
    for (const int id : {IDC_ALPHA, IDC_LIST, IDC_IP}) {
        dialog.GetDlgItem(id)->SetFocus();
        dialog.calls.clear();
        Key(Qt::Key_F1);
        EXPECT_EQ(dialog.calls, std::vector<std::string>{"help " + std::to_string(id)});
    }
}

TEST_F(DialogTest, ClicksReachTheMapAsNotifications) {
    QTest::mouseClick(Widget(IDC_NOTIFY), Qt::LeftButton);
    QTest::mouseClick(Widget(IDC_PLAIN), Qt::LeftButton);  // no SS_NOTIFY: sends nothing
    QTest::mouseClick(Widget(IDC_CHECK), Qt::LeftButton);
    QTest::mouseClick(Widget(IDC_BETA), Qt::LeftButton);
    dialog.list.AddString("line");
    // In a Qt scroll area the mouse events go to the inner viewport, so the double click has to be
    // sent there and not to the list widget itself.
    QWidget* viewport =
        Widget(IDC_LIST)->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(10, 5));
    // The click also gives the list the focus, and that is logged before the double click. The
    // click on IDC_PLAIN leaves no entry between "notify" and "check".
    EXPECT_EQ(dialog.calls,
              (std::vector<std::string>{"notify", "check", "beta", "setfocus", "dblclk"}));
}

TEST_F(DialogTest, TheListReportsEachTimeItGetsTheFocus) {
    dialog.GetDlgItem(IDC_LIST)->SetFocus();
    // Takes the focus away in between, since focusing a control that already has it is no change
    // and would give no second notification.
    dialog.GetDlgItem(IDC_BETA)->SetFocus();
    dialog.GetDlgItem(IDC_LIST)->SetFocus();
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"setfocus", "setfocus"}));
}

TEST_F(DialogTest, TabFollowsTheTemplateSkippingHiddenDisabledAndNonStops) {
    // Starts after IDC_ALPHA and ends on it again, so the walk also proves that Tab wraps round
    // from the last stop to the first.
    const std::vector<int> forward = {IDC_CHECK, IDC_LIST, IDC_IP, IDC_BETA, IDC_ALPHA};
    dialog.GetDlgItem(IDC_ALPHA)->SetFocus();
    for (const int id : forward) {
        Key(Qt::Key_Tab);
        // Accepts a focused descendant as well, because a control made of several widgets can hold
        // the focus in an inner one.
        EXPECT_TRUE(Widget(id)->isAncestorOf(Focused()) || Widget(id) == Focused()) << id;
    }
    // The forward walk ended on IDC_ALPHA, so the first step back must reach IDC_BETA, the stop
    // before it.
    const std::vector<int> backward = {IDC_BETA, IDC_IP, IDC_LIST};
    for (const int id : backward) {
        Key(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(Widget(id)->isAncestorOf(Focused()) || Widget(id) == Focused()) << id;
    }
}

TEST_F(DialogTest, ThePlatformFocusesTheFirstTabStopAfterInitialisation) {
    EXPECT_EQ(Focused(), Widget(IDC_ALPHA));
}

TEST_F(DialogTest, TimersTickThroughTheMapUntilKilled) {
    EXPECT_EQ(dialog.SetTimer(7, 500), 7u);
    EXPECT_TRUE(dialog.IsTimerRunning(7));
    EXPECT_EQ(dialog.SetTimer(7, 500), 7u);  // replaces the running one
    // Delivers the tick by hand, so the test need not wait out the 500 ms. Once the timer is
    // killed, the same call returns FALSE and logs nothing, which leaves one "timer 7" in the log.
    EXPECT_TRUE(dialog.DeliverTimerTick(7));
    EXPECT_TRUE(dialog.KillTimer(7));
    EXPECT_FALSE(dialog.IsTimerRunning(7));
    EXPECT_FALSE(dialog.DeliverTimerTick(7));
    EXPECT_FALSE(dialog.KillTimer(7));
    EXPECT_EQ(dialog.calls, std::vector<std::string>{"timer 7"});
}

TEST_F(DialogTest, ARunningTimerTicksFromTheEventLoop) {
    // An interval of zero is due as soon as the event loop runs. It may fire more than once in a
    // pass, so only the first entry is checked and not the size of the log.
    dialog.SetTimer(3, 0);
    QApplication::processEvents();
    dialog.KillTimer(3);
    ASSERT_FALSE(dialog.calls.empty());
    EXPECT_EQ(dialog.calls.front(), "timer 3");
}

TEST_F(DialogTest, ModifyStyleSetsTheCaptionBoxes) {
    // The first argument names the styles to remove, the second those to add. The result tells
    // whether the style changed, so repeating the same call at the end gives FALSE.
    EXPECT_TRUE(dialog.ModifyStyle(WS_MAXIMIZEBOX, WS_MINIMIZEBOX));
    EXPECT_EQ(dialog.GetStyle(), WS_MINIMIZEBOX);
    EXPECT_TRUE(Window()->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(Window()->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Qt hides a window when its flags are changed through setWindowFlags, so a dialog that was on
    // screen has to be shown again afterwards.
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_FALSE(dialog.ModifyStyle(WS_MAXIMIZEBOX, WS_MINIMIZEBOX));
}

TEST_F(DialogTest, AFailingHandlerIsReportedAndTheDialogGoesOn) {
    QTest::mouseClick(Widget(IDC_THROW), Qt::LeftButton);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Encountered an improper argument.");
    EXPECT_EQ(boxes.boxes[0].type & MB_ICONMASK, MB_ICONSTOP);
    // A second click shows that the dialog still dispatches notifications after the exception.
    // IDC_THROW's handler logs nothing, so "beta" stands alone.
    QTest::mouseClick(Widget(IDC_BETA), Qt::LeftButton);
    EXPECT_EQ(dialog.calls, std::vector<std::string>{"beta"});
}

// Nests two handlers: the system command handler delivers a timer tick whose handler throws a type
// outside the std::exception family. The message being handled must go back to the outer one even
// then. If it stayed on the timer, the default processing that follows would not see SC_CLOSE, and
// the dialog would not end with IDCANCEL.
TEST_F(DialogTest, AHandlerEndedByAnyFailureGivesTheOuterHandlerItsDefaultBack) {
    struct NoStandardException {};
    dialog.inTimer = [] { throw NoStandardException{}; };
    dialog.inSysCommand = [this] {
        // The tick below needs a running timer, but a minute's interval keeps it from firing by
        // itself and adding a second entry.
        dialog.SetTimer(7, 60'000);
        EXPECT_THROW(dialog.DeliverTimerTick(7), NoStandardException);
    };
    Key(Qt::Key_F4, Qt::AltModifier);  // its default processing runs the cancel command
    EXPECT_EQ(dialog.calls,
              (std::vector<std::string>{"sys " + std::to_string(SC_CLOSE), "timer 7"}));
    EXPECT_EQ(dialog.GetEndResult(), IDCANCEL);
}

TEST_F(DialogTest, MessageBoxesAreOwnedByTheDialog) {
    // Called on the list, yet the expected owner is the dialog's window: a child control cannot
    // own a box, so its top-level window does.
    dialog.GetDlgItem(IDC_LIST)->MessageBox("text", "caption", MB_ICONEXCLAMATION);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].owner, Window());
    EXPECT_EQ(boxes.boxes[0].caption, "caption");
    EXPECT_EQ(boxes.boxes[0].type, MB_ICONEXCLAMATION);
}

TEST_F(DialogTest, TheClientAreaIsTheTemplateSizeInDialogUnits) {
    // Starts as the template's size in dialog units; MapDialogRect converts it in place into the
    // pixels that the client area must have.
    RECT expected{0, 0, TEST_TEMPLATE.cx, TEST_TEMPLATE.cy};
    dialog.MapDialogRect(&expected);
    RECT client;
    dialog.GetClientRect(&client);
    EXPECT_EQ(client.right, expected.right);
    EXPECT_EQ(client.bottom, expected.bottom);
    EXPECT_GT(expected.right, TEST_TEMPLATE.cx);  // more than a pixel per unit at 8 pt
}

TEST_F(DialogTest, WindowIconComesFromTheIcons) {
    // XPM data: one pixel wide and high, one colour, one character per pixel. The two images
    // differ in colour, red for the large one and green for the small one.
    static const char* const image32[] = {"1 1 1 1", "x c #FF0000", "x"};
    static const char* const image16[] = {"1 1 1 1", "x c #00FF00", "x"};
    RegisterIcon({4242, image32, image16});
    dialog.SetIcon(LoadIcon(4242), TRUE);
    dialog.SetIcon(LoadIcon(4242), FALSE);
    EXPECT_EQ(dialog.GetIcon(TRUE), LoadIcon(4242));
    EXPECT_FALSE(Window()->windowIcon().isNull());
}

TEST_F(DialogTest, DestroyingTheWindowDetachesTheControlObjects) {
    ASSERT_NE(dialog.list.GetSafeHwnd(), nullptr);
    dialog.DestroyWindow();
    EXPECT_EQ(dialog.list.GetSafeHwnd(), nullptr);
    EXPECT_EQ(dialog.GetDlgItem(IDC_LIST), nullptr);
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
    EXPECT_EQ(dialog.GetSystemMenu(), nullptr);
}

// Supplies an application object whose m_pMainWnd the test can set, which is what a dialog without
// a parent falls back on.
class TestApp : public CWinApp {
  public:
    BOOL InitInstance() override { return FALSE; }
};

inline constexpr DialogItem BOX_ITEMS[] = {
    {ControlKind::PushButton, IDOK, "OK", 5, 5, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
};
inline constexpr DialogTemplate BOX_TEMPLATE{"Box", 50, 24, 0, BOX_ITEMS};

TEST_F(DialogTest, AModalDialogBelongsToItsParentsWindowOrElseToTheMainWindow) {
    TestApp app;
    app.m_pMainWnd = &dialog;
    Window()->move(20, 30);  // off the screen's centre, where a box without an owner goes
    // Both rounds must end at the same owner: null falls back to the main window, and a button
    // leads to the top-level window that contains it.
    CWnd* const parents[] = {nullptr, dialog.GetDlgItem(IDC_BETA)};
    for (CWnd* parent : parents) {
        SCOPED_TRACE(parent ? "a control as parent" : "no parent");
        // Sets a known focus before each round, so that the last check can tell that closing the
        // box gave it back to the same control.
        dialog.GetDlgItem(IDC_LIST)->SetFocus();
        CDialog box(BOX_TEMPLATE, parent);
        QWidget* owner = nullptr;
        Qt::WindowModality modality = Qt::NonModal;
        // Filled while the box is open, because its window is gone by the time DoModal returns.
        QPoint offCentre;
        const ModalDriver look([&](QWidget& shown) {
            owner = shown.parentWidget();
            modality = shown.windowModality();
            offCentre = shown.geometry().center() - Window()->geometry().center();
            box.EndDialog(IDOK);
        });
        EXPECT_EQ(box.DoModal(), IDOK);
        EXPECT_TRUE(look.Ran());
        EXPECT_EQ(owner, Window());
        EXPECT_EQ(modality, Qt::WindowModal);
        // Adds up the horizontal and vertical distance between the two centres. Halving odd sizes
        // can shift a centre by a pixel each way, hence the allowance of 2.
        EXPECT_LE(offCentre.manhattanLength(), 2);
        // The focus widget is known only while the window is active, and activation comes back
        // asynchronously after the box closes, so the test waits for it first.
        EXPECT_TRUE(QTest::qWaitForWindowActive(Window()));
        EXPECT_EQ(Focused(), Widget(IDC_LIST));
    }
}

TEST(DialogModal, DoModalRunsUntilEndDialogThenDestroysTheWindow) {
    TestDialog dialog;
    QWidget* seen = nullptr;
    const ModalDriver end([&](QWidget& modal) {
        seen = &modal;
        dialog.EndDialog(42);
    });
    EXPECT_EQ(dialog.DoModal(), 42);
    EXPECT_TRUE(end.Ran());
    // Compared with null and nothing more: the window it points to was destroyed when DoModal
    // returned, so it must not be dereferenced here.
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
    EXPECT_EQ(dialog.list.GetSafeHwnd(), nullptr);
}

// The failure is caught here so that this test can look at what follows it: the box ends all
// the same, at once, and the failure is reported.
TEST(DialogModal, AnAssertionFailingInsideTheBoxEndsTheBoxAndIsReported) {
    TestDialog dialog;
    testing::TestPartResultArray failures;
    int ran = 0;
    INT_PTR result = 0;
    const auto start = std::chrono::steady_clock::now();
    {
        // Declared before the driver and so destroyed after it, which means that failures reported
        // during the driver's destruction are intercepted too. The block ends before the array is
        // read, and later expectations report normally again.
        const testing::ScopedFakeTestPartResultReporter catcher(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        const ModalDriver failing([&](QWidget&) {
            ++ran;
            // A failing ASSERT returns from the lambda, so the EndDialog call after it does not
            // run and the box has to be ended by the driver.
            ASSERT_TRUE(false) << "made to fail inside the box";
            dialog.EndDialog(IDOK);
        });
        result = dialog.DoModal();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds{5});
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(result, IDCANCEL) << "closed by the driver, not by the skipped EndDialog";
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.GetTestPartResult(0).fatally_failed());
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
}

// A fixed label whose text is wider than its place at Windows' base units: eight W, each
// wider than the average letter in any sans font, in nine average letters.
inline constexpr std::string_view WIDE_TEXT = "WWWW WWWW";
// Four horizontal units make one average letter and eight vertical units one line, so 36 by 8 is
// room for nine letters on a single line.
inline constexpr DialogItem FIXED_LABEL[] = {
    {ControlKind::Static, IDC_STATIC, WIDE_TEXT, 5, 5, 36, 8},
};
// The same label and size with an ID of its own, through which a program can change the text
// later; here the units must stay as they are.
inline constexpr DialogItem LABEL_WITH_ID[] = {
    {ControlKind::Static, 200, WIDE_TEXT, 5, 5, 36, 8},
};
// Differs from the fixed label only in its height: 16 units are two lines, so the text has room to
// wrap and no widening is needed.
inline constexpr DialogItem TWO_LINE_LABEL[] = {
    {ControlKind::Static, IDC_STATIC, WIDE_TEXT, 5, 5, 36, 16},
};

// A template with one label, and whether the dialog's horizontal base unit is expected to grow
// beyond the platform's to make the text fit.
struct BaseUnitsCase {
    const char* what;
    DialogTemplate dialogTemplate;
    bool widened;
};

void PrintTo(const BaseUnitsCase& c, std::ostream* os) {
    *os << c.what;
}

class BaseUnitsTest : public ::testing::TestWithParam<BaseUnitsCase> {};

TEST_P(BaseUnitsTest, WidenedOnlyForAFixedLabelOfOneLineThatWouldNotHoldItsText) {
    const BaseUnitsCase& c = GetParam();
    const DialogBaseUnits platform = BaseUnitsOf(DialogFont());
    const DialogItem& label = c.dialogTemplate.items[0];
    const RECT atPlatformUnits = ItemRect(label, platform);
    const QString text = QString::fromLatin1(label.text.data(), std::ssize(label.text));
    // Makes sure of the premise for each case: at the platform's units the text is too wide for
    // its place. Without this, a narrow font would let the cases that expect no widening pass for
    // the wrong reason.
    ASSERT_GT(QFontMetricsF(DialogFont()).horizontalAdvance(text),
              atPlatformUnits.right - atPlatformUnits.left);

    CDialog dialog(c.dialogTemplate);
    dialog.Create();
    // A rectangle of 4 by 8 dialog units maps to exactly one base unit each way, so its right and
    // bottom edges read back the units the dialog uses. Only the horizontal one may differ from
    // the platform's.
    RECT fourByEight{0, 0, 4, 8};
    dialog.MapDialogRect(&fourByEight);
    EXPECT_EQ(fourByEight.bottom, platform.y);
    if (c.widened) {
        EXPECT_GT(fourByEight.right, platform.x);
        const auto* shown = dialog.GetSafeHwnd()->findChild<QLabel*>();
        ASSERT_NE(shown, nullptr);
        EXPECT_LE(QFontMetricsF(shown->font()).horizontalAdvance(text),
                  shown->contentsRect().width());
        // For a label that wraps, a height needed at this width beyond the height it has would
        // mean that the text breaks into a second line.
        EXPECT_LE(shown->heightForWidth(shown->width()), shown->height()) << "wraps";
    } else {
        EXPECT_EQ(fourByEight.right, platform.x);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Labels, BaseUnitsTest,
    ::testing::Values(BaseUnitsCase{"fixed", {"Fixed", 60, 20, 0, FIXED_LABEL}, true},
                      BaseUnitsCase{
                          "placeholder", {"Placeholder", 60, 20, 0, LABEL_WITH_ID}, false},
                      BaseUnitsCase{"two_lines", {"Two lines", 60, 30, 0, TWO_LINE_LABEL}, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(WaitCursor, NestsAndIgnoresAnUnmatchedEnd) {
    CWnd window;
    window.BeginWaitCursor();
    window.BeginWaitCursor();
    window.EndWaitCursor();
    // Two begins and one end leave a depth of 1, so the wait cursor must still be up; only the
    // second end takes it down.
    EXPECT_EQ(WaitCursorDepth(), 1);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    window.EndWaitCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // One end too many: the depth must stay at 0 and not drop to -1, which would swallow the next
    // BeginWaitCursor.
    window.EndWaitCursor();
    EXPECT_EQ(WaitCursorDepth(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(MessageBoxes, AfxMessageBoxLoadsTheTextAndUsesTheAppTitleAndExclamation) {
    const StringResource table[] = {{9001, "Something failed."}};
    RegisterStringTable(table);
    MessageBoxRecorder boxes;
    // Given only the string's ID, the box takes the exclamation icon; the next call names its own
    // icon, which replaces that default instead of being combined with it.
    AfxMessageBox(9001);
    AfxMessageBox(9001, MB_ICONINFORMATION);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Something failed.");
    EXPECT_EQ(boxes.boxes[0].caption, "framework_test");
    EXPECT_EQ(boxes.boxes[0].type, MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes.boxes[0].owner, nullptr);
    EXPECT_EQ(boxes.boxes[1].type, MB_ICONINFORMATION);
    EXPECT_EQ(AfxGetAppTitle(), "framework_test");
}

TEST(MessageBoxes, TheFrameworksOwnBoxShowsPlainText) {
    QString shown;
    // Starts with values other than the expected ones, as the icon does, so that the checks fail
    // if the callback never stores what it saw.
    Qt::TextFormat format = Qt::RichText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    const ModalDriver look([&](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        ASSERT_NE(box, nullptr);
        shown = box->text();
        format = box->textFormat();
        icon = box->icon();
        ASSERT_NE(DefaultButton(*box), nullptr);
        // Clicking the default button ends the box, and its value becomes the IDOK that
        // ShowMessageBox returns.
        DefaultButton(*box)->click();
    });
    EXPECT_EQ(ShowMessageBox({nullptr, "<b>bold</b>", "Caption", MB_ICONINFORMATION}), IDOK);
    EXPECT_TRUE(look.Ran());
    EXPECT_EQ(shown, QStringLiteral("<b>bold</b>"));
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(icon, QMessageBox::Information);
}

TEST_F(DialogTest, TheFrameworksOwnBoxShowsEachLineAsGivenCentredOverItsOwner) {
    SetMessageBoxFunction({});  // the fixture's recorder puts itself back
    // Nine characters repeated ten times give a line of 90. The short line between two such lines
    // shows that the given breaks are kept and no others are added.
    const QString line = QStringLiteral("wrapping ").repeated(10);
    const QString text = line + QStringLiteral("\nshort\n") + line;
    int lineWidth = 0;
    int linesShown = 0;
    int labelWidth = 0;
    QPoint offCentre;
    // Only measures and leaves the box open; the driver closes it after the callback, which lets
    // MessageBox return.
    const ModalDriver look([&](QWidget& box) {
        QEvent layoutRequest(QEvent::LayoutRequest);  // on which Qt sizes its box anew
        QApplication::sendEvent(&box, &layoutRequest);
        for (const QLabel* label : box.findChildren<QLabel*>()) {
            // The box has other labels, such as the one for its icon, so the right one is found by
            // its full text.
            if (label->text() == text) {
                const QFontMetrics metrics(label->font());
                lineWidth = metrics.horizontalAdvance(line);
                labelWidth = label->contentsRect().width();
                // Divides the height needed at the label's real width by the height of one line.
                // Three lines of text give 3 as long as none wraps; each long line that wrapped
                // would add at least one.
                linesShown = label->heightForWidth(labelWidth) / metrics.lineSpacing();
            }
        }
        offCentre = box.geometry().center() - Window()->geometry().center();
    });
    dialog.MessageBox(text.toStdString(), "Caption", MB_ICONINFORMATION);
    ASSERT_TRUE(look.Ran());
    // These two limits check the test's own premise, since the width depends on the font: a
    // shorter line would not put wrapping to the test, and a longer one might not fit the screen.
    ASSERT_GT(lineWidth, 500) << "a line Qt would wrap";
    ASSERT_LT(lineWidth, 700) << "a box that fits on the screen";
    EXPECT_GE(labelWidth, lineWidth);
    EXPECT_EQ(linesShown, 3);
    EXPECT_LE(offCentre.manhattanLength(), 2);
}

}  // namespace
}  // namespace quernet::test
