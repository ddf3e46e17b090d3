// What a screen reader reads from the main window and the About box, through Qt's accessibility
// interfaces: a name and a role for every control that takes the focus or shows data, addresses
// as dotted texts, list lines column by column, the bars' values.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QLineEdit>
#include <optional>
#include <string>

#include "AboutDlg.h"
#include "DialogFixture.h"
#include "MainDialogTemplate.h"

namespace quernet::test {
namespace {

// The interface comes from Qt's cache and belongs to Qt, so callers must not delete it. Name and
// ReadText use the result without a check, so the widget they are given must exist and have an
// interface.
QAccessibleInterface* Accessible(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

std::string Name(QWidget* widget) {
    return Accessible(widget)->text(QAccessible::Name).toStdString();
}

// What a reader gets from the control's text interface: all of it.
std::string ReadText(QWidget* widget) {
    QAccessibleTextInterface* text = Accessible(widget)->textInterface();
    // An empty control and one without a text interface must stay apart: the first reads as "",
    // the second as the bracketed words, which the test with a plain QLabel expects.
    return text ? text->text(0, text->characterCount()).toStdString() : "(no text interface)";
}

// One row of the table below, found by control ID. The name is what a reader announces, not the
// content, so several rows may share one: "IP Address" names both the input control and the field
// of the selected unit.
struct Expected {
    int id;
    QAccessible::Role role;
    const char* name;
};

// Every control of the main window that takes the focus or shows data.
constexpr Expected MAIN_CONTROLS[] = {
    {IDC_FIND, QAccessible::Button, "Find"},
    {IDC_FIND_PROGRESS, QAccessible::ProgressBar, "Find Oltrix Web-Server"},
    {IDC_UNIT_LIST, QAccessible::List, "Find Oltrix Web-Server"},
    {IDCANCEL, QAccessible::Button, "Exit"},
    {IDC_NEW_DHCP, QAccessible::CheckBox, "DHCP"},
    {IDC_NEW_IP, QAccessible::EditableText, "IP Address"},
    {IDC_NEW_NETMASK, QAccessible::EditableText, "Netmask"},
    {IDC_NEW_GATEWAY, QAccessible::EditableText, "Gateway"},
    {IDC_SEND, QAccessible::Button, "Send"},
    {IDC_SEND_PROGRESS, QAccessible::ProgressBar, "New IP Configuration"},
    {IDC_SEL_ID, QAccessible::StaticText, "ID"},
    {IDC_SEL_DHCP, QAccessible::StaticText, "DHCP"},
    {IDC_SEL_IP, QAccessible::StaticText, "IP Address"},
    {IDC_SEL_NETMASK, QAccessible::StaticText, "Netmask"},
    {IDC_SEL_GATEWAY, QAccessible::StaticText, "Gateway"},
    {IDC_SEL_NAME, QAccessible::StaticText, "Name"},
    {IDC_SEL_IDX, QAccessible::StaticText, "Idx"},
};

// Takes the focus when visible, or shows what the program puts into it.
bool TakesFocusOrShowsData(const DialogItem& item) {
    // A hidden control cannot take the focus, so its tab stop does not count; it can still qualify
    // through the data test that follows.
    const bool tabStop = (item.style & WS_TABSTOP) && !(item.style & WS_HIDDEN);
    // Lists, address controls and progress bars count whatever their style. A static counts only
    // with an ID of its own and the template text "Static"; captions with other text, or with the
    // shared IDC_STATIC, drop out.
    const bool data =
        item.kind == ControlKind::ListBox || item.kind == ControlKind::IpAddress ||
        item.kind == ControlKind::Progress ||
        (item.kind == ControlKind::Static && item.id != IDC_STATIC && item.text == "Static");
    return tabStop || data;
}

// The result points into MAIN_CONTROLS, which lives as long as the program. Null is a normal
// answer and means that the table has no row for this ID.
const Expected* ExpectedFor(int id) {
    for (const Expected& expected : MAIN_CONTROLS) {
        if (expected.id == id) {
            return &expected;
        }
    }
    return nullptr;
}

using AccessibilityTest = DialogFixture;

// Checks both ways. The first loop goes from the template to the table, so a control added to the
// dialog fails here until it gets a row in MAIN_CONTROLS. The second goes from the table to the
// live widgets and compares name and role.
TEST_F(AccessibilityTest, EveryControlThatTakesFocusOrShowsDataHasItsNameAndRole) {
    for (const DialogItem& item : MainDialogTemplate().items) {
        if (TakesFocusOrShowsData(item)) {
            EXPECT_NE(ExpectedFor(item.id), nullptr) << "no expected name for control " << item.id;
        }
    }
    for (const Expected& expected : MAIN_CONTROLS) {
        QAccessibleInterface* accessible = Accessible(Widget(expected.id));
        // This one has to stop the test, as the next lines dereference the pointer. Name and role
        // are only expected, so one run reports every control that differs.
        ASSERT_NE(accessible, nullptr) << expected.id;
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), expected.name) << expected.id;
        EXPECT_EQ(accessible->role(), expected.role) << expected.name;
    }
}

TEST_F(AccessibilityTest, AddressControlsReadBackAsDottedAddressesAfterTyping) {
    EXPECT_EQ(ReadText(Widget(IDC_NEW_IP)), "");  // blank
    TypeAddress(IDC_NEW_IP, {"192", "168", "1", "10"});
    // The netmask goes in as one run of keys, dots included, while TypeAddress gets its four
    // fields apart; both must read back alike. Type sends to the focused widget, so the focus has
    // to be set first.
    dialog.GetDlgItem(IDC_NEW_NETMASK)->SetFocus();
    Type("255.255.255.0");
    // The last field stays empty. The text keeps its three dots and ends in one, "192.168.1.",
    // which tells a partly filled address from a blank control that reads as "".
    TypeAddress(IDC_NEW_GATEWAY, {"192", "168", "1", ""});
    const struct {
        int id;
        const char* dotted;
    } rows[] = {{IDC_NEW_IP, "192.168.1.10"},
                {IDC_NEW_NETMASK, "255.255.255.0"},
                {IDC_NEW_GATEWAY, "192.168.1."}};
    for (const auto& row : rows) {
        EXPECT_EQ(ReadText(Widget(row.id)), row.dotted) << row.id;
        // A reader may ask for the value instead of the text, and must get the same dotted
        // address.
        EXPECT_EQ(Accessible(Widget(row.id))->text(QAccessible::Value).toStdString(), row.dotted);
    }
    // Each field on its own, as a reader moving through the control meets them.
    const QList<QLineEdit*> fields = Widget(IDC_NEW_IP)->findChildren<QLineEdit*>();
    // The names are compared as one list, so the number of edits and their order from field 1 to
    // field 4 count as well as the wording.
    std::vector<std::string> fieldNames;
    for (QLineEdit* field : fields) {
        fieldNames.push_back(Name(field));
    }
    EXPECT_EQ(fieldNames,
              (std::vector<std::string>{"IP Address, field 1 of 4", "IP Address, field 2 of 4",
                                        "IP Address, field 3 of 4", "IP Address, field 4 of 4"}));
}

TEST_F(AccessibilityTest, ListLinesReadTheirColumnsInOrder) {
    Answer("id=0A1B2C ip=10.0.0.10 gw=10.0.0.254 name=Lab bench");
    Answer("id=0B1B2C ip=10.0.1.10 mask=255.255.0.0 gw=10.0.1.254 name=Hall");
    Answer("id=3C4D5E dhcp=1 ip=10.0.0.57 gw=10.0.0.254 name=Office");
    Click(IDC_FIND);
    QAccessibleInterface* list = Accessible(Widget(IDC_UNIT_LIST));
    ASSERT_EQ(list->childCount(), 3);
    const std::vector<std::vector<std::string>> columns = {
        {"0A1B2C", "0", "10.0.0.10", "255.255.255.0", "10.0.0.254", "Lab bench", "1"},
        {"0B1B2C", "0", "10.0.1.10", "255.255.0.0", "10.0.1.254", "Hall", "1"},
        {"3C4D5E", "1", "10.0.0.57", "255.255.255.0", "10.0.0.254", "Office", "1"},
    };
    for (int line = 0; line < 3; ++line) {
        QAccessibleInterface* item = list->child(line);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        const std::string read = item->text(QAccessible::Name).toStdString();
        EXPECT_EQ(read, List().GetText(line));
        // The position only moves forward, so each column must come after the one before it. In
        // the first line the ID is found at 0 and the search goes on from 6, so the DHCP "0" is
        // not mistaken for the first character of the ID.
        std::size_t at = 0;
        for (const std::string& column : columns[static_cast<std::size_t>(line)]) {
            at = read.find(column, at);
            ASSERT_NE(at, std::string::npos)
                << column << " not after the previous column in " << read;
            at += column.size();
        }
    }
}

TEST_F(AccessibilityTest, SelectedUnitFieldsReadTheirValuesUnderTheirLabels) {
    SelectUnit("0A1B2C", "0", "192.168.001.010", "255.255.255.000", "192.168.001.001", "Lab bench",
               "1");
    const struct {
        int id;
        const char* name;
        const char* value;
    } rows[] = {{IDC_SEL_ID, "ID", "0A1B2C"},
                {IDC_SEL_DHCP, "DHCP", "0"},
                {IDC_SEL_IP, "IP Address", "192.168.001.010"},
                {IDC_SEL_NETMASK, "Netmask", "255.255.255.000"},
                {IDC_SEL_GATEWAY, "Gateway", "192.168.001.001"},
                {IDC_SEL_NAME, "Name", "Lab bench"},
                {IDC_SEL_IDX, "Idx", "1"}};
    // Each field has two texts that must not be mixed up: its name is the label, its text
    // interface gives the value. The padded addresses are read as shown, zeros included.
    for (const auto& row : rows) {
        EXPECT_EQ(Name(Widget(row.id)), row.name);
        EXPECT_EQ(ReadText(Widget(row.id)), row.value) << row.name;
    }
}

TEST_F(AccessibilityTest, LabelsOfOtherWindowsReadAsQtReadsThem) {
    // A label of another window (a message box's text) is no static of a dialog: it reads its
    // own text, with nothing of ours.
    QWidget other;
    // The label is a child of the window on the stack and is destroyed with it, so it must not be
    // deleted here.
    auto* label = new QLabel(QStringLiteral("Plain"), &other);
    EXPECT_EQ(Name(label), "Plain");
    EXPECT_EQ(ReadText(label), "(no text interface)");
}

TEST_F(AccessibilityTest, ProgressBarsReportTheirValue) {
    for (CProgressCtrl* bar : {&dialog.m_ctrlFindProgress, &dialog.m_ctrlSendProgress}) {
        bar->SetRange(0, 18);
        bar->SetPos(7);
        QAccessibleValueInterface* value = Accessible(bar->GetSafeHwnd())->valueInterface();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->currentValue().toInt(), 7);
        EXPECT_EQ(value->maximumValue().toInt(), 18);
        // The interface taken before the step is asked again after it, so it has to read the bar
        // live. No step size is set here: 7 goes to 17, a step of 10 that stays below the maximum
        // of 18.
        bar->StepIt();
        EXPECT_EQ(value->currentValue().toInt(), 17);
    }
}

// Reads the children of the window in order into pairs of role and name and compares them as one
// list, so a missing, extra or moved control fails too. The icon has the role Graphic and an empty
// name.
TEST(AboutBoxAccessibility, EachControlReadsItsOwnText) {
    MessageBoxRecorder boxes;
    CAboutDlg about;
    ASSERT_TRUE(about.Create());
    QAccessibleInterface* window = Accessible(about.GetSafeHwnd());
    std::vector<std::pair<QAccessible::Role, std::string>> read;
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* child = window->child(i);
        read.emplace_back(child->role(), child->text(QAccessible::Name).toStdString());
    }
    const std::vector<std::pair<QAccessible::Role, std::string>> expected = {
        {QAccessible::Graphic, ""},
        {QAccessible::StaticText, "Oltrix WEB IP Address Configurator"},
        {QAccessible::StaticText, "Version 1.2   (built 7.Apr. 2016)"},
        {QAccessible::Button, "OK"},
        {QAccessible::StaticText, "Copyright (C) 2016 The Quernet Project."},
    };
    EXPECT_EQ(read, expected);
}

}  // namespace
}  // namespace quernet::test
