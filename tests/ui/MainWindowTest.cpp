/*
 * Drives a live main dialog, supplied by the fixture, with simulated keys, focus changes and
 * direct calls on its controls, then compares the result as seen through the MFC-style interface
 * and through the Qt widgets below it. The start-state tests read the window untouched; the later
 * ones first select a unit, fill the list or move the focus, because the default button and the
 * enabled state of Send depend on what happened before. The fixture's fake sockets and recorded
 * message boxes show whether a key press started a search. GoogleTest constructs a new fixture
 * object for each test and each parameter row.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <ostream>
#include <string>
#include <vector>

#include "DialogFixture.h"
#include "Golden.h"
#include "MainDialogTemplate.h"
#include "Screenshot.h"
#include "TemplateText.h"

namespace quernet::test {
namespace {

// The seven labels that show the selected unit. The start-state test and the control-kind test
// both walk this list, so an ID added here must belong to a label that starts blank and visible.
constexpr int VALUE_FIELDS[] = {IDC_SEL_ID,      IDC_SEL_DHCP, IDC_SEL_IP, IDC_SEL_NETMASK,
                                IDC_SEL_GATEWAY, IDC_SEL_NAME, IDC_SEL_IDX};

using MainWindowTest = DialogFixture;

TEST_F(MainWindowTest, StartsWithFindFocusedAndDefault) {
    // Focus, the dialog's default ID and the Qt button's default flag are three separate states;
    // Enter handling needs them to agree at the start, so each is checked by itself.
    EXPECT_EQ(Focused(), Widget(IDC_FIND));
    EXPECT_EQ(dialog.GetDefID(), IDC_FIND);
    EXPECT_TRUE(qobject_cast<QPushButton*>(Widget(IDC_FIND))->isDefault());
    EXPECT_FALSE(qobject_cast<QPushButton*>(Widget(IDC_SEND))->isDefault());
}

TEST_F(MainWindowTest, StartsWithSendDisabledBarsHiddenAndTheFormBlank) {
    EXPECT_FALSE(dialog.GetDlgItem(IDC_SEND)->IsWindowEnabled());
    EXPECT_FALSE(dialog.GetDlgItem(IDC_FIND_PROGRESS)->IsWindowVisible());
    EXPECT_FALSE(dialog.GetDlgItem(IDC_SEND_PROGRESS)->IsWindowVisible());
    for (const int id : VALUE_FIELDS) {
        EXPECT_EQ(dialog.GetDlgItem(id)->GetWindowText(), "") << id;  // "Static" until then
        EXPECT_TRUE(dialog.GetDlgItem(id)->IsWindowVisible()) << id;
    }
    for (const int id : {IDC_NEW_IP, IDC_NEW_NETMASK, IDC_NEW_GATEWAY}) {
        // Blank means that no field is filled, which differs from the address 0.0.0.0.
        EXPECT_TRUE(Item<CIPAddressCtrl>(id).IsBlank()) << id;
        EXPECT_TRUE(Item<CIPAddressCtrl>(id).IsWindowEnabled()) << id;
    }
    EXPECT_TRUE(Item<CButton>(IDC_NEW_DHCP).IsWindowEnabled());
    EXPECT_EQ(Item<CButton>(IDC_NEW_DHCP).GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(Item<CListBox>(IDC_UNIT_LIST).GetCount(), 0);
    // The hidden buttons stay hidden.
    EXPECT_FALSE(dialog.GetDlgItem(IDCANCEL)->IsWindowVisible());
    EXPECT_FALSE(dialog.GetDlgItem(IDC_LIST_DEFAULT)->IsWindowVisible());
}

TEST_F(MainWindowTest, CaptionHasAMinimiseBoxAndNoMaximiseBox) {
    // Masking with both bits and comparing with one of them checks two facts at once: the minimise
    // bit is set and the maximise bit is clear.
    EXPECT_EQ(dialog.GetStyle() & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX), WS_MINIMIZEBOX);
    // The style bits are the dialog's own record; the Qt flags decide which buttons the real
    // window asks for, so both sides are compared.
    const Qt::WindowFlags flags = dialog.GetSafeHwnd()->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
}

TEST_F(MainWindowTest, TitleSizeAndIcon) {
    EXPECT_EQ(dialog.GetWindowText(), "Oltrix WEB IP Address Configurator");
    // The size is in dialog units, and MapDialogRect turns it into pixels by the dialog's font. A
    // fixed pixel size would fail with another font.
    RECT expected{0, 0, 382, 204};
    dialog.MapDialogRect(&expected);
    RECT client;
    dialog.GetClientRect(&client);
    EXPECT_EQ(client.right, expected.right);
    EXPECT_EQ(client.bottom, expected.bottom);
    // TRUE asks for the big icon and FALSE for the small one; both come from the same resource.
    EXPECT_EQ(dialog.GetIcon(TRUE), LoadIcon(IDI_APP));
    EXPECT_EQ(dialog.GetIcon(FALSE), LoadIcon(IDI_APP));
    // Two icons that both failed to load would compare equal above, so the handle itself must also
    // be set.
    ASSERT_NE(dialog.m_hIcon, nullptr);
    EXPECT_FALSE(dialog.GetSafeHwnd()->windowIcon().isNull());
}

TEST(MainTemplate, IsTheWindowAsDrawn) {
    // The whole template is compared as text, so a moved, renamed or restyled control that the
    // text records shows up as a difference from the stored copy.
    EXPECT_EQ(TemplateText(MainDialogTemplate()), Golden("main-dialog.txt"));
}

TEST_F(MainWindowTest, TemplateControlsAreOfTheirKinds) {
    // The table holds pointers because a std::type_info object cannot be copied.
    const std::pair<int, const std::type_info*> kinds[] = {
        {IDC_FIND, &typeid(CButton)},
        {IDC_SEND, &typeid(CButton)},
        {IDCANCEL, &typeid(CButton)},
        {IDC_LIST_DEFAULT, &typeid(CButton)},
        {IDC_NEW_DHCP, &typeid(CButton)},
        {IDC_UNIT_LIST, &typeid(CListBox)},
        {IDC_FIND_PROGRESS, &typeid(CProgressCtrl)},
        {IDC_SEND_PROGRESS, &typeid(CProgressCtrl)},
        {IDC_NEW_IP, &typeid(CIPAddressCtrl)},
        {IDC_NEW_NETMASK, &typeid(CIPAddressCtrl)},
        {IDC_NEW_GATEWAY, &typeid(CIPAddressCtrl)},
    };
    for (const auto& [id, kind] : kinds) {
        CWnd* control = dialog.GetDlgItem(id);
        // This must stop the test: typeid applied to a dereferenced null pointer throws
        // std::bad_typeid.
        ASSERT_NE(control, nullptr) << id;
        // On a dereferenced pointer typeid gives the object's dynamic type, so a plain CWnd
        // wrapper fails here, and so would a class derived from the expected one.
        EXPECT_EQ(typeid(*control), *kind) << id;
    }
    for (const int id : VALUE_FIELDS) {
        EXPECT_NE(qobject_cast<QLabel*>(Widget(id)), nullptr) << id;
    }
}

TEST_F(MainWindowTest, ControlObjectsAreAttachedByTheFirstExchange) {
    // The test makes no UpdateData call of its own, so these handles must already have been
    // attached while the dialog was being set up. Comparing with the widget of the same ID also
    // catches two members bound to each other's controls.
    EXPECT_EQ(dialog.m_ctrlFindProgress.GetSafeHwnd(), Widget(IDC_FIND_PROGRESS));
    EXPECT_EQ(dialog.m_ctrlSendProgress.GetSafeHwnd(), Widget(IDC_SEND_PROGRESS));
    EXPECT_EQ(dialog.m_ctrlNewIp.GetSafeHwnd(), Widget(IDC_NEW_IP));
    EXPECT_EQ(dialog.m_ctrlNewNetmask.GetSafeHwnd(), Widget(IDC_NEW_NETMASK));
    EXPECT_EQ(dialog.m_ctrlNewGateway.GetSafeHwnd(), Widget(IDC_NEW_GATEWAY));
}

TEST_F(MainWindowTest, DataExchangeBindsTheShownUnitAndTheCheckBox) {
    // The name contains markup on purpose, to show that text sent by a unit is displayed
    // literally.
    SelectUnit("0A1B2C", "1", "192.168.001.010", "255.255.255.000", "192.168.001.001",
               "Lab <b>x</b>", "1");
    dialog.m_bNewDhcp = 1;
    // FALSE copies members to controls and TRUE copies controls to members. The check box member
    // is therefore set before this call, and the controls are changed before the TRUE call further
    // down.
    dialog.UpdateData(FALSE);
    const std::pair<int, const char*> shown[] = {{IDC_SEL_ID, "0A1B2C"},
                                                 {IDC_SEL_DHCP, "1"},
                                                 {IDC_SEL_IP, "192.168.001.010"},
                                                 {IDC_SEL_NETMASK, "255.255.255.000"},
                                                 {IDC_SEL_GATEWAY, "192.168.001.001"},
                                                 {IDC_SEL_NAME, "Lab <b>x</b>"},
                                                 {IDC_SEL_IDX, "1"}};
    for (const auto& [id, text] : shown) {
        EXPECT_EQ(qobject_cast<QLabel*>(Widget(id))->text(), QString::fromLatin1(text)) << id;
        // text() returns the raw string even when the label renders it as rich text, so the format
        // needs its own check. With automatic detection the name would appear as a bold x.
        EXPECT_EQ(qobject_cast<QLabel*>(Widget(id))->textFormat(), Qt::PlainText) << id;
    }
    EXPECT_EQ(Item<CButton>(IDC_NEW_DHCP).GetCheck(), BST_CHECKED);
    // From here the controls differ from the members, so the values read back can only come from
    // the exchange and not from what was stored earlier.
    Item<CButton>(IDC_NEW_DHCP).SetCheck(BST_UNCHECKED);
    dialog.GetDlgItem(IDC_SEL_NAME)->SetWindowText("renamed");
    dialog.UpdateData(TRUE);
    EXPECT_EQ(dialog.m_bNewDhcp, 0);
    EXPECT_EQ(dialog.m_strSelName, "renamed");
    EXPECT_EQ(dialog.m_strUnitName, "Lab <b>x</b>");  // working copies are not bound
}

// The ways a user can close the dialog; each is expected to arrive at the same cancel result.
enum class Ending { Escape, CloseBox, AltF4, CloseMenuItem };

struct EndingCase {
    Ending ending;
    bool unitSelected;
};

class DialogEndsTest : public DialogFixture, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(DialogEndsTest, TheCancelCommandEndsTheDialogAtOnce) {
    if (GetParam().unitSelected) {
        SelectUnit("0A1B2C", "0", "10.0.0.10", "255.0.0.0", "10.0.0.1", "Lab", "1");
        // The focus goes to Send only after the selection, since a disabled widget cannot take it
        // and Send starts disabled.
        dialog.GetDlgItem(IDC_SEND)->SetFocus();
    }
    switch (GetParam().ending) {
        case Ending::Escape:
            PressKey(Qt::Key_Escape);
            break;
        case Ending::CloseBox:
            dialog.GetSafeHwnd()->close();
            break;
        case Ending::AltF4:
            PressKey(Qt::Key_F4, Qt::AltModifier);
            break;
        case Ending::CloseMenuItem: {
            RightClickOnAFreeSpot();
            // The context menu is not owned by the test, so it is found as the popup currently
            // open. The null check ends the test before the menu is used.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            // The close command is expected to be the first entry; an entry inserted before it
            // would be triggered instead.
            menu->actions().front()->trigger();
            QApplication::processEvents();
            break;
        }
    }
    // No message box may have been recorded, so the dialog closes without asking even when a unit
    // is selected.
    EXPECT_EQ(dialog.GetEndResult(), IDCANCEL);
    EXPECT_FALSE(dialog.GetSafeHwnd()->isVisible());
    EXPECT_TRUE(boxes.boxes.empty());
}

// Escape and the close box run with and without a selected unit; Alt+F4 and the menu entry run
// only with one.
INSTANTIATE_TEST_SUITE_P(
    Endings, DialogEndsTest,
    ::testing::Values(EndingCase{Ending::Escape, false}, EndingCase{Ending::Escape, true},
                      EndingCase{Ending::CloseBox, false}, EndingCase{Ending::CloseBox, true},
                      EndingCase{Ending::AltF4, true}, EndingCase{Ending::CloseMenuItem, true}));

TEST_F(MainWindowTest, TheListGettingTheFocusMakesTheHiddenButtonTheDefaultForGood) {
    dialog.GetDlgItem(IDC_UNIT_LIST)->SetFocus();
    EXPECT_EQ(dialog.GetDefID(), IDC_LIST_DEFAULT);
    // The focus passes through an address field and returns to Find, to show that neither step
    // gives Find the default role back.
    dialog.GetDlgItem(IDC_NEW_IP)->SetFocus();
    dialog.GetDlgItem(IDC_FIND)->SetFocus();
    EXPECT_EQ(dialog.GetDefID(), IDC_LIST_DEFAULT);
    EXPECT_FALSE(qobject_cast<QPushButton*>(Widget(IDC_FIND))->isDefault());
}

// Enter clicks the focused push button, elsewhere the default one: "Find" until the list has had
// the focus, from then on the hidden button that selects the chosen line's unit.
struct EnterCase {
    const char* name;
    bool listHadTheFocus;
    int chosenLine;
    int focus;
    bool findRuns;
    const char* selectedId;
};

// GoogleTest finds this overload by argument lookup and prints the row's name in failure messages
// instead of the bytes of the struct.
void PrintTo(const EnterCase& c, std::ostream* os) {
    *os << c.name;
}

const EnterCase ENTER_CASES[] = {
    {"OnFind", false, LB_ERR, IDC_FIND, true, ""},
    {"OnFindAfterTheList", true, 0, IDC_FIND, true, ""},
    {"InAnAddressBeforeTheList", false, 0, IDC_NEW_IP, true, ""},
    {"InAnAddressWithNoLineChosen", true, LB_ERR, IDC_NEW_IP, false, ""},
    {"InAnAddressWithALineChosen", true, 0, IDC_NEW_IP, false, "0A1B2C"},
    {"InTheCheckBoxWithALineChosen", true, 0, IDC_NEW_DHCP, false, "0A1B2C"},
    {"InTheListWithALineChosen", true, 0, IDC_UNIT_LIST, false, "0A1B2C"},
};

class EnterKeyTest : public DialogFixture, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterKeyTest, ClicksTheFocusedOrTheDefaultButton) {
    const EnterCase& c = GetParam();
    List().AddString("0A1B2C 0 10.0.0.10 255.0.0.0 0.0.0.0 Lab 1");
    if (c.listHadTheFocus) {
        dialog.GetDlgItem(IDC_UNIT_LIST)->SetFocus();
    }
    // LB_ERR is -1, which clears the selection. This follows the list's focus step so that the
    // row's choice is the one in force.
    List().SetCurSel(c.chosenLine);
    // The final focus is set last, because Enter goes to whatever holds it at the moment of the
    // key press.
    dialog.GetDlgItem(c.focus)->SetFocus();
    PressKey(Qt::Key_Return);
    // Find asks the socket layer for its first socket, and tells that no unit answered.
    EXPECT_EQ(!sockets.Lines("socket").empty(), c.findRuns);
    EXPECT_EQ(boxes.Texts(), c.findRuns ? std::vector<std::string>{"No Units Found!"}
                                        : std::vector<std::string>{});
    EXPECT_EQ(dialog.m_strSelId, c.selectedId);
    // A selected unit is what enables Send, so a non-empty expected ID and an enabled button must
    // go together.
    EXPECT_EQ(dialog.GetDlgItem(IDC_SEND)->IsWindowEnabled(), *c.selectedId != '\0');
}

// The row's name becomes part of the test's name, so it may hold only letters, digits and
// underscores and must be unique in the table.
INSTANTIATE_TEST_SUITE_P(Focus, EnterKeyTest, ::testing::ValuesIn(ENTER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, TabVisitsTheStopsInTemplateOrder) {
    const int order[] = {IDC_UNIT_LIST,   IDC_NEW_DHCP, IDC_NEW_IP, IDC_NEW_NETMASK,
                         IDC_NEW_GATEWAY, IDC_FIND};  // Send is disabled, the buttons hidden
    // The walk starts on Find, so the first Tab wraps round to the list and the sixth comes back
    // to Find.
    for (const int id : order) {
        PressKey(Qt::Key_Tab);
        // An address control may hold the focus in one of its inner widgets, so a focused
        // descendant counts as well.
        EXPECT_TRUE(Widget(id) == Focused() || Widget(id)->isAncestorOf(Focused())) << id;
    }
}

TEST_F(MainWindowTest, ScreenshotOfTheMainWindow) {
    // This picture has to be taken before anything is filled in, as it is the baseline for the
    // comparisons below.
    const QImage empty = SaveScreenshot("main-window-start");
    ASSERT_FALSE(empty.isNull());
    auto& list = Item<CListBox>(IDC_UNIT_LIST);
    for (const char* line : {"0A1B2C 1  10.0.0.10   255.0.0.0   10.0.0.1   Lab bench   2",
                             "0A1B2C 1  10.0.0.11   255.0.0.0   10.0.0.1   Lab bench   1"}) {
        list.AddString(line);
    }
    SelectUnit("0A1B2C", "0", "192.168.001.010", "255.255.255.000", "192.168.001.001", "Lab bench",
               "1");
    // The new netmask is left blank on purpose: it serves below as a part that must not change.
    dialog.m_ctrlNewIp.SetAddress(MAKEIPADDRESS(192, 168, 1, 20));
    const QImage filled = SaveScreenshot("main-window-unit-selected");
    ASSERT_FALSE(filled.isNull());

    // Each picture shows the window as it was: what changed between them, and only that.
    const auto part = [this](const QImage& shot, int id) {
        return PartOf(shot, Window(), *Widget(id));
    };
    for (const int id : {IDC_UNIT_LIST, IDC_SEL_ID, IDC_SEL_NAME, IDC_NEW_IP}) {
        EXPECT_NE(part(filled, id), part(empty, id)) << id;
        EXPECT_TRUE(ShowsSomething(part(filled, id))) << id;
    }
    for (const int id : {IDC_FIND, IDC_NEW_NETMASK}) {
        EXPECT_EQ(part(filled, id), part(empty, id)) << id;
        // Two empty pictures would also be equal, so the unchanged parts must be shown to have
        // visible content.
        EXPECT_TRUE(ShowsSomething(part(empty, id))) << id;
    }
}

}  // namespace
}  // namespace quernet::test
