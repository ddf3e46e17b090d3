// Find through the real dialog: the run, the list display and the choice of a unit.

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <cerrno>
#include <exception>

#include "DialogFixture.h"
#include "ReplyText.h"
#include "UnitReplies.h"
#include "WinApp.h"

namespace quernet::test {
namespace {

using FindTest = DialogFixture;

/// The working copies of the selected unit: ID, DHCP, IP, netmask, gateway, name, Idx.
std::vector<std::string> WorkingCopies(const CQuernetDlg& dialog) {
    // The order matches ShownCopies and SelectionCase::shown, because the tests compare these
    // vectors element by element. A field moved or added here has to be moved or added there too.
    return {dialog.m_strUnitId,      dialog.m_strUnitDhcp,    dialog.m_strUnitIp,
            dialog.m_strUnitNetmask, dialog.m_strUnitGateway, dialog.m_strUnitName,
            dialog.m_strUnitIdx};
}

/// The shown copies of the selected unit, in the same order.
std::vector<std::string> ShownCopies(const CQuernetDlg& dialog) {
    return {dialog.m_strSelId,      dialog.m_strSelDhcp, dialog.m_strSelIp, dialog.m_strSelNetmask,
            dialog.m_strSelGateway, dialog.m_strSelName, dialog.m_strSelIdx};
}

// The replies come in as 5E6F70, 0A1B2C, 00A0B0, so the expected order cannot be the order of
// arrival. The ID decides first; the reply with ip2 gives two lines, and within the same ID the
// line of interface 2 stands before that of interface 1.
TEST_F(FindTest, ListsTheUnitsInKeyOrderSecondInterfaceFirst) {
    Answer("id=5E6F70 ip=10.0.0.12 name=Store room");
    Answer("id=0A1B2C ip=10.0.0.10 ip2=10.0.1.10 name=Lab bench");
    Answer("id=00A0B0 ip=192.168.7.20 name=Workshop");
    Click(IDC_FIND);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(ListedUnits(),
              (std::vector<std::string>{"00A0B0 1", "0A1B2C 2", "0A1B2C 1", "5E6F70 1"}));
    EXPECT_EQ(List().GetCurSel(), 0);
    EXPECT_TRUE(ListWidget()->hasFocus());
    EXPECT_EQ(dialog.GetDefID(), IDC_LIST_DEFAULT);
}

/// What the user sees of the find progress bar during a run: shown, each step, hidden.
class FindBarRecorder : public QObject {
  public:
    // The widget has to be a QProgressBar: for another kind qobject_cast gives null, and the next
    // line would dereference it.
    explicit FindBarRecorder(QWidget* bar) : bar_(qobject_cast<QProgressBar*>(bar)) {
        bar_->installEventFilter(this);
        // Qt emits valueChanged only when the value really changes, so setting the bar to the
        // value it already has leaves no entry.
        connect(bar_, &QProgressBar::valueChanged, this,
                [this](int value) { seen.push_back(std::to_string(value)); });
    }

    // The event is only noted, then passed to the base class, whose result lets the bar handle it
    // as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            seen.emplace_back(event->type() == QEvent::Show ? "shown" : "hidden");
        }
        return QObject::eventFilter(watched, event);
    }

    // Visibility and values go into one sequence, so a comparison also proves their order, for
    // instance that no step comes after the bar is hidden.
    std::vector<std::string> seen;

  private:
    QProgressBar* bar_;
};

// With firstStep 1 the thirty values run from 100 to 3000, since (1 + 29) * 100 = 3000; with
// firstStep 0 they run from 0 to 2900.
std::vector<std::string> ShownStepsHidden(int firstStep) {
    std::vector<std::string> seen{"shown"};
    for (int step = 0; step < 30; ++step) {
        seen.push_back(std::to_string((firstStep + step) * 100));
    }
    seen.emplace_back("hidden");
    return seen;
}

TEST_F(FindTest, TheBarIsShownFilledOnceInThirtyStepsAndHiddenBeforeTheBox) {
    FindBarRecorder bar(Widget(IDC_FIND_PROGRESS));
    // Starts as true, so the check below fails if the box never appears and the handler never
    // runs.
    bool barShownWithTheBox = true;
    boxes.onShow = [&](const MessageBoxRequest&) {
        barShownWithTheBox = Widget(IDC_FIND_PROGRESS)->isVisible();
    };
    Click(IDC_FIND);
    // The bar stands at 0 before its first run, so the first change seen is the step to 100 and
    // the last one fills it at 3000.
    EXPECT_EQ(bar.seen, ShownStepsHidden(1));
    EXPECT_FALSE(barShownWithTheBox);
    int lower = -1;
    int upper = -1;
    dialog.m_ctrlFindProgress.GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 3000);

    // A second run starts over from the start rather than from where the first ended.
    bar.seen.clear();
    // The bar still stands at 3000 from the first run. One more step goes past the top and starts
    // over at 0, so the thirty steps end at 2900 instead of 3000.
    Click(IDC_FIND);
    EXPECT_EQ(bar.seen, ShownStepsHidden(0));
}

TEST_F(FindTest, AReceiveErrorHidesTheBarToo) {
    // The error ends the run after two steps: 100 and 200 are recorded, then the bar is hidden.
    // The single box text also shows that the run does not go on to report that no units were
    // found.
    sockets.Fail(FakeSockets::Call::RecvFrom, 3, ENETDOWN);
    FindBarRecorder bar(Widget(IDC_FIND_PROGRESS));
    Click(IDC_FIND);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Windows TCP/IP Problem"});
    EXPECT_EQ(bar.seen, (std::vector<std::string>{"shown", "100", "200", "hidden"}));
}

TEST_F(FindTest, NoReplyShowsNoUnitsFoundAndLeavesTheListEmpty) {
    Click(IDC_FIND);
    // An assertion rather than an expectation, because the lines below index the first box and
    // must not run without one.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "No Units Found!");
    EXPECT_EQ(boxes.boxes[0].caption, "Problem");
    // The type combines icon and button flags, so it is masked down to the icon before the
    // comparison.
    EXPECT_EQ(boxes.boxes[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(List().GetCount(), 0);
    EXPECT_FALSE(Widget(IDC_SEND)->isEnabled());
    EXPECT_EQ(dialog.m_nCountdownState, CQuernetDlg::CountdownState::Discovery);
}

TEST_F(FindTest, RefusedInterfaceShowsItsBoxOnceBeforeTheOthersUnitsAreListed) {
    // A kill switch on the first interface: everything sent out of it is refused.
    sockets.interfaces = {{"wlan0", Ipv4(192, 168, 1, 5)}, {"eth0", COMPUTER}};
    sockets.Fail(FakeSockets::Call::SendTo, 1, EPERM);
    Answer("id=5E6F70 ip=10.0.0.12 name=Store room", 1);
    // A list never has -1 lines, so the 0 expected below proves both that the box was shown and
    // that the list was still empty then.
    int linesWhileTheBoxShows = -1;
    boxes.onShow = [&](const MessageBoxRequest&) { linesWhileTheBoxShows = List().GetCount(); };

    Click(IDC_FIND);

    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Windows TCP/IP Problem"});
    EXPECT_EQ(linesWhileTheBoxShows, 0);
    EXPECT_EQ(ListedUnits(), std::vector<std::string>{"5E6F70 1"});
    EXPECT_EQ(List().GetCurSel(), 0);
}

TEST_F(FindTest, FindClearsTheShownUnitButKeepsTheWorkingCopies) {
    Answer("id=0A1B2C ip=10.0.0.10 name=Lab bench");
    Click(IDC_FIND);
    PressKey(Qt::Key_Return);
    // These two assertions fix the starting state: without a chosen unit the checks after the
    // second Find would pass even if Find cleared nothing.
    ASSERT_TRUE(Widget(IDC_SEND)->isEnabled());
    ASSERT_EQ(dialog.m_strSelId, "0A1B2C");

    Click(IDC_FIND);  // nobody answers this time
    EXPECT_FALSE(Widget(IDC_SEND)->isEnabled());
    EXPECT_EQ(List().GetCount(), 0);
    EXPECT_EQ(dialog.m_strSelId, "");
    // The label is checked beside the member, as clearing m_strSelIp alone would leave the old
    // address on the screen.
    EXPECT_EQ(static_cast<QLabel*>(Widget(IDC_SEL_IP))->text(), "");
    EXPECT_EQ(dialog.m_strUnitId, "0A1B2C");
}

TEST_F(FindTest, RowsOf41CharactersAreLeftOutAndRowsOf42Shown) {
    Arrive(ReplyWithRowLength(0x0A0041, 41));
    Arrive(ReplyWithRowLength(0x0A0042, 42));
    Click(IDC_FIND);
    EXPECT_TRUE(boxes.boxes.empty());
    // Both rows are kept in m_lstUnits; the length limit is applied only when the list is filled.
    // With 41 characters a row is still too short, with 42 it is shown.
    ASSERT_EQ(dialog.m_lstUnits.size(), 2u);
    EXPECT_EQ(ListedUnits(), std::vector<std::string>{"0A0042 1"});
}

// A unit did answer, so the box for a run without units stays away although the list shows
// nothing. With no line to select, the selection remains LB_ERR.
TEST_F(FindTest, OnlyTooShortRowsLeaveTheListEmptyWithoutSelectionOrBox) {
    Arrive(ReplyWithRowLength(0x0A0041, 41));
    Click(IDC_FIND);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(List().GetCount(), 0);
    EXPECT_EQ(List().GetCurSel(), LB_ERR);
}

TEST_F(FindTest, FillingTwiceGivesTheSameLines) {
    Answer("id=0A1B2C ip=10.0.0.10 ip2=10.0.1.10 name=Lab bench");
    Answer("id=3C4D5E dhcp=1 ip=10.0.0.57 name=Office (DHCP)");
    Click(IDC_FIND);
    const std::vector<std::string> rows = dialog.m_lstUnits;
    const std::vector<std::string> lines = Lines();
    // Two lines come from the unit with ip2 and one from the other.
    ASSERT_EQ(lines.size(), 3u);
    // Filling has to replace the old lines, as appending would give six instead of three. It also
    // has to leave m_lstUnits, which it reads from, unchanged for the next filling.
    dialog.FillUnitList();
    EXPECT_EQ(Lines(), lines);
    EXPECT_EQ(dialog.m_lstUnits, rows);
}

TEST_F(FindTest, EnterAfterFindSelectsLineZeroAndASecondEnterDoesNothing) {
    Answer("id=0A1B2C ip=10.0.0.10 mask=255.255.0.0 gw=10.0.0.254 name=Lab bench");
    Answer("id=5E6F70 ip=10.0.0.12 name=Store room");
    Click(IDC_FIND);
    PressKey(Qt::Key_Return);
    EXPECT_EQ(dialog.m_strUnitId, "0A1B2C");
    EXPECT_EQ(dialog.m_strSelNetmask, "255.255.0.0");
    // Choosing a unit takes the selection off the list again. That is why the second Enter below
    // finds no line to act on.
    EXPECT_EQ(List().GetCurSel(), LB_ERR);
    EXPECT_TRUE(Widget(IDC_SEND)->isEnabled());

    dialog.m_strUnitId = "marker";  // a second selection would overwrite it
    PressKey(Qt::Key_Return);
    EXPECT_EQ(dialog.m_strUnitId, "marker");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(FindTest, MarkupAndOddBytesInANameAreShownAsPlainText) {
    Answer("id=0A1B2C ip=10.0.0.10 fault=odd-name");
    Click(IDC_FIND);
    DoubleClickLine(0);
    const std::string name(quernet::sim::ODD_NAME);
    EXPECT_EQ(dialog.m_strSelName, name);
    const auto* label = static_cast<QLabel*>(Widget(IDC_SEL_NAME));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // fromLatin1 with an explicit size turns each byte into exactly one character, so the
    // comparison covers the whole name whatever bytes it holds.
    EXPECT_EQ(label->text(), QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    EXPECT_TRUE(ListWidget()->item(0)->text().contains(QStringLiteral("<b>bold</b> <img src=x>")));
}

// Selection: the seven fields of a line, whatever blanks stand between them.
struct SelectionCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores only.
    const char* what;
    // The row without its index part, which the test appends when interface is 0 or more.
    const char* mainText;
    int interface;                   // the interface of the index part, -1 for a reply without one
    std::vector<std::string> shown;  // ID, DHCP, IP, netmask, gateway, name, Idx
};

class SelectionTest : public DialogFixture, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionTest, DoubleClickShowsTheSevenFields) {
    const SelectionCase& c = GetParam();
    // Interfaces count from 0 in the reply and from 1 in the Idx shown: index part 0 gives "1", 1
    // gives "2", and a reply without an index part gives "-".
    Arrive(c.interface >= 0 ? c.mainText + IndexPart(c.interface) : c.mainText);
    Click(IDC_FIND);
    ASSERT_EQ(List().GetCount(), 1);
    DoubleClickLine(0);
    // Both sets of copies have to hold the same seven fields; a selection that filled only one of
    // them would fail here.
    EXPECT_EQ(ShownCopies(dialog), c.shown);
    EXPECT_EQ(WorkingCopies(dialog), c.shown);
    EXPECT_EQ(static_cast<QLabel*>(Widget(IDC_SEL_GATEWAY))->text().toStdString(), c.shown[4]);
    EXPECT_TRUE(Widget(IDC_SEND)->isEnabled());
    EXPECT_TRUE(boxes.boxes.empty());
}

const SelectionCase SELECTION_CASES[] = {
    {"AddressesPaddedOnTheRight",
     "0A1B2C 0 10.0.0.10       255.255.255.0   10.0.0.254      Lab",
     0,
     {"0A1B2C", "0", "10.0.0.10", "255.255.255.0", "10.0.0.254", "Lab", "1"}},
    {"AddressesPaddedOnTheLeft",
     "0A1B2C 1       10.0.0.10   255.255.255.0      10.0.0.254 Lab",
     1,
     {"0A1B2C", "1", "10.0.0.10", "255.255.255.0", "10.0.0.254", "Lab", "2"}},
    {"OneBlankBetweenFields",
     "0A1B2C 0 192.168.100.200 255.255.255.255 192.168.100.254 Lab",
     -1,
     {"0A1B2C", "0", "192.168.100.200", "255.255.255.255", "192.168.100.254", "Lab", "-"}},
    {"InnerBlanksOfANameKept",
     "0A1B2C 0 10.0.0.10       255.255.255.0   10.0.0.254        Lab  bench 2   ",
     0,
     {"0A1B2C", "0", "10.0.0.10", "255.255.255.0", "10.0.0.254", "Lab  bench 2", "1"}},
    {"EmptyName",
     "0A1B2C 0 10.0.0.10       255.255.255.0   10.0.0.254      ",
     0,
     {"0A1B2C", "0", "10.0.0.10", "255.255.255.0", "10.0.0.254", "", "1"}},
};

INSTANTIATE_TEST_SUITE_P(Lines, SelectionTest, ::testing::ValuesIn(SELECTION_CASES),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(FindTest, SecondInterfaceForcesDhcpOffAndDisablesTheBoxAndTheGateway) {
    Answer("id=0A1B2C ip=10.0.0.10 ip2=10.0.1.10 name=Lab bench");
    Click(IDC_FIND);
    // DHCP is switched on first, so that the 0 found after the selection is a change made by the
    // selection and not the initial state.
    Click(IDC_NEW_DHCP);
    ASSERT_EQ(dialog.m_bNewDhcp, 1);
    ASSERT_EQ(ListedUnits()[0], "0A1B2C 2");
    DoubleClickLine(0);
    EXPECT_EQ(dialog.m_strUnitIdx, "2");
    EXPECT_EQ(dialog.m_bNewDhcp, 0);
    // Member and control are checked separately, since they agree only if the new value was also
    // written to the box.
    EXPECT_EQ(dialog.GetDlgItem<CButton>(IDC_NEW_DHCP)->GetCheck(), BST_UNCHECKED);
    EXPECT_FALSE(Widget(IDC_NEW_DHCP)->isEnabled());
    EXPECT_FALSE(Widget(IDC_NEW_GATEWAY)->isEnabled());
    EXPECT_TRUE(Widget(IDC_NEW_IP)->isEnabled());
    EXPECT_TRUE(Widget(IDC_NEW_NETMASK)->isEnabled());
    EXPECT_TRUE(Widget(IDC_SEND)->isEnabled());
}

// The parameter is an extra word for the simulated reply: empty for an ordinary one with Idx "1",
// "fault=no-index" for one whose Idx is shown as "-".
class KeepsDhcpTest : public DialogFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(KeepsDhcpTest, FirstInterfaceOrNoIndexKeepsDhcpAndEnablesTheBox) {
    // The box was disabled by a second interface chosen before.
    Answer("id=0A1B2C ip=10.0.0.10 ip2=10.0.1.10 name=Lab bench");
    Click(IDC_FIND);
    DoubleClickLine(0);
    ASSERT_FALSE(Widget(IDC_NEW_DHCP)->isEnabled());

    Answer(std::string("id=3C4D5E ip=10.0.0.57 ") + GetParam() + " name=Office");
    Click(IDC_FIND);
    // The member is set and written to the control by UpdateData(FALSE), because a mouse click has
    // no effect on a disabled box.
    dialog.m_bNewDhcp = 1;
    dialog.UpdateData(FALSE);
    DoubleClickLine(0);
    EXPECT_EQ(dialog.m_strUnitIdx, std::string(GetParam()).empty() ? "1" : "-");
    EXPECT_EQ(dialog.m_bNewDhcp, 1);
    EXPECT_TRUE(Widget(IDC_NEW_DHCP)->isEnabled());
    // DHCP stays on, and with it the IP and gateway fields stay disabled, although the DHCP box
    // itself can be used again.
    EXPECT_FALSE(Widget(IDC_NEW_IP)->isEnabled());
    EXPECT_FALSE(Widget(IDC_NEW_GATEWAY)->isEnabled());
}

// The parameters cannot serve as test names themselves: a name may not be empty nor contain "=" or
// "-".
INSTANTIATE_TEST_SUITE_P(Idx, KeepsDhcpTest, ::testing::Values("", "fault=no-index"),
                         [](const auto& info) {
                             return std::string(info.param).empty() ? "One" : "Dash";
                         });

TEST_F(FindTest, MalformedLineChangesNothingButTheListSelection) {
    Answer("id=0A1B2C ip=10.0.0.10 ip2=10.0.1.10 name=Lab bench");
    // The underscores make the row long enough to be listed but leave no blank behind the address,
    // so netmask, gateway and name cannot be split off.
    Arrive("0B0001 0 10.0.0.9_________________________________" + FIRST_INTERFACE);
    Click(IDC_FIND);
    ASSERT_EQ(ListedUnits()[2], "0B0001 1");
    DoubleClickLine(1);  // Idx "1": DHCP box enabled
    Click(IDC_NEW_DHCP);
    // Taken after a good selection, so every field has a known value that a partly applied bad
    // line would overwrite.
    const std::vector<std::string> workingBefore = WorkingCopies(dialog);
    const std::vector<std::string> shownBefore = ShownCopies(dialog);
    ASSERT_EQ(dialog.m_bNewDhcp, 1);

    bool shownWhileHandlingAFailure = false;
    boxes.onShow = [&](const MessageBoxRequest&) {
        // current_exception is non-null only while an exception is being handled, so this tells
        // whether the box was opened from inside a catch block.
        shownWhileHandlingAFailure = std::current_exception() != nullptr;
    };
    DoubleClickLine(2);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Encountered an improper argument.");
    EXPECT_EQ(boxes.boxes[0].caption, AfxGetAppTitle());
    EXPECT_EQ(boxes.boxes[0].owner, nullptr);
    EXPECT_EQ(boxes.boxes[0].type & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_FALSE(shownWhileHandlingAFailure) << "the selection shows its box itself";
    EXPECT_EQ(List().GetCurSel(), LB_ERR);
    // Nothing may be stored before the whole line has been split: storing the ID and DHCP first
    // and failing later would leave "0B0001" beside the old unit's addresses.
    EXPECT_EQ(WorkingCopies(dialog), workingBefore);
    EXPECT_EQ(ShownCopies(dialog), shownBefore);
    EXPECT_EQ(static_cast<QLabel*>(Widget(IDC_SEL_ID))->text(), "0A1B2C");
    EXPECT_EQ(dialog.m_bNewDhcp, 1);
    EXPECT_EQ(dialog.GetDlgItem<CButton>(IDC_NEW_DHCP)->GetCheck(), BST_CHECKED);
    EXPECT_TRUE(Widget(IDC_NEW_DHCP)->isEnabled());
    EXPECT_FALSE(Widget(IDC_NEW_IP)->isEnabled());
    EXPECT_TRUE(Widget(IDC_SEND)->isEnabled());
}

}  // namespace
}  // namespace quernet::test
