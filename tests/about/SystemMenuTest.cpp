/*
 * Checks the system menu from its making to its commands: which items the dialog appends, which it
 * leaves out when their strings are blank, and what a chosen command does. Menus are read back
 * into plain MenuItem lists and compared whole. Commands go through the dialog of DialogFixture,
 * whose recorded message boxes, window state and end result show the outcome. The last tests
 * compare the Info box opened by F1 with the one opened from the menu.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "DialogFixture.h"
#include "Golden.h"
#include "ModalDriver.h"
#include "ProgramResources.h"
#include "ResourceIds.h"
#include "ResourceRegistry.h"

namespace quernet::test {
namespace {

struct MenuItem {
    UINT id;  // 0 for a separator
    std::string text;
    bool operator==(const MenuItem&) const = default;
};

std::ostream& operator<<(std::ostream& out, const MenuItem& item) {
    return out << '{' << item.id << ", \"" << item.text << "\"}";
}

// Reads the menu by position, so the list keeps the menu's order and holds separators too, which
// come back as id 0 with an empty text.
std::vector<MenuItem> ItemsOf(const CMenu& menu) {
    std::vector<MenuItem> items;
    items.reserve(static_cast<std::size_t>(menu.GetMenuItemCount()));
    for (int pos = 0; pos < menu.GetMenuItemCount(); ++pos) {
        items.push_back({menu.GetMenuItemID(pos), menu.GetMenuString(pos)});
    }
    return items;
}

const MenuItem MINIMIZE{SC_MINIMIZE, "&Minimize"};
const MenuItem SEPARATOR{0, ""};
const MenuItem ABOUT{ID_SYS_ABOUT, "&About IP Configurator ..."};
const MenuItem INFO{ID_SYS_INFO, "Info ..."};

using SystemMenuTest = DialogFixture;

TEST_F(SystemMenuTest, EndsWithTheProgramsItemsAfterThePlatformsOwn) {
    const std::vector<MenuItem> items = ItemsOf(*dialog.GetSystemMenu());
    // Must stop the test on a wrong size, since the next lines index the first item and step past
    // it.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].id, SC_CLOSE);
    EXPECT_EQ(std::vector(items.begin() + 1, items.end()),
              (std::vector{MINIMIZE, SEPARATOR, ABOUT, INFO}));
}

// An item whose string is missing is left out; the separator goes with the About item.
struct MissingStringCase {
    UINT missing;
    std::vector<MenuItem> appended;
};

class MissingMenuStringTest : public ::testing::TestWithParam<MissingStringCase> {
  protected:
    // The blank string is registered in a table that outlives the test, so the program's own
    // resources are registered again for whatever runs next.
    void TearDown() override { RegisterProgramResources(); }
};

TEST_P(MissingMenuStringTest, LeavesItsItemOut) {
    const StringResource blank[] = {{GetParam().missing, ""}};
    // Has to come before Create(), after which the finished menu is read.
    RegisterStringTable(blank);
    quernet::FakeSockets sockets;
    CQuernetDlg dlg(sockets);
    ASSERT_TRUE(dlg.Create());
    std::vector<MenuItem> items = ItemsOf(*dlg.GetSystemMenu());
    items.erase(items.begin());  // the framework's own Close
    EXPECT_EQ(items, GetParam().appended);
}

INSTANTIATE_TEST_SUITE_P(
    EachString, MissingMenuStringTest,
    ::testing::Values(MissingStringCase{IDS_MENU_MINIMIZE, {SEPARATOR, ABOUT, INFO}},
                      MissingStringCase{IDS_MENU_ABOUT, {MINIMIZE, INFO}},
                      MissingStringCase{IDS_MENU_INFO, {MINIMIZE, SEPARATOR, ABOUT}}));

// What a system command does, as the user sees it.
enum class Outcome { About, Info, Minimised, Closed, Nothing };

struct RoutingCase {
    UINT id;
    Outcome outcome;
};

void PrintTo(const RoutingCase& routing, std::ostream* out) {
    *out << "0x" << std::hex << routing.id;
}

class SysCommandTest : public DialogFixture, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(SysCommandTest, IsRoutedByItsMaskedId) {
    std::string aboutCaption;
    // Must exist before the command is chosen: the About box is modal and holds up that call until
    // Escape closes it.
    ModalDriver closeAbout([&](QWidget& box) {
        aboutCaption = box.windowTitle().toStdString();
        QTest::keyClick(&box, Qt::Key_Escape);
    });

    ChooseSystemCommand(GetParam().id);

    // All effects are checked for each outcome, so an id that opens About and also minimises the
    // window fails.
    const Outcome outcome = GetParam().outcome;
    EXPECT_EQ(closeAbout.Ran(), outcome == Outcome::About);
    if (outcome == Outcome::About) {
        EXPECT_EQ(aboutCaption, "About: Oltrix WEB IP Address Configurator");
    }
    ASSERT_EQ(boxes.boxes.size(), outcome == Outcome::Info ? 1u : 0u);
    if (outcome == Outcome::Info) {
        EXPECT_EQ(boxes.boxes[0].text, Golden("info-text.txt"));
    }
    EXPECT_EQ(Window().isMinimized(), outcome == Outcome::Minimised);
    EXPECT_EQ(dialog.GetEndResult(),
              outcome == Outcome::Closed ? std::optional<INT_PTR>(IDCANCEL) : std::nullopt);
}

// With the low four bits cleared, 0x0012, 0x0017 and 0x001F all become 0x0010 and show About.
// 0x0011 lies in the same block but shows Info; 0x000F and 0x0020 are the neighbours on either
// side and do nothing.
INSTANTIATE_TEST_SUITE_P(
    Ids, SysCommandTest,
    ::testing::Values(RoutingCase{0x000F, Outcome::Nothing}, RoutingCase{0x0010, Outcome::About},
                      RoutingCase{0x0011, Outcome::Info}, RoutingCase{0x0012, Outcome::About},
                      RoutingCase{0x0017, Outcome::About}, RoutingCase{0x001F, Outcome::About},
                      RoutingCase{0x0020, Outcome::Nothing}, RoutingCase{0x0111, Outcome::Nothing},
                      RoutingCase{SC_MINIMIZE, Outcome::Minimised},
                      RoutingCase{SC_CLOSE, Outcome::Closed}));

// F1 shows the Info box wherever the focus is, and it is the box of the Info item.
class HelpKeyTest : public DialogFixture, public ::testing::WithParamInterface<int> {};

TEST_P(HelpKeyTest, ShowsTheInfoBox) {
    // F1 comes first, so its box is entry 0 and the menu item's box is entry 1.
    PressF1On(GetParam());
    ChooseSystemCommand(ID_SYS_INFO);

    ASSERT_EQ(boxes.boxes.size(), 2u);
    const MessageBoxRequest& help = boxes.boxes[0];
    EXPECT_EQ(help.text, Golden("info-text.txt"));
    EXPECT_EQ(help.caption, "Info");
    EXPECT_EQ(help.type, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(help.owner, &Window());
    const MessageBoxRequest& item = boxes.boxes[1];
    EXPECT_EQ(std::tie(item.text, item.caption, item.type, item.owner),
              std::tie(help.text, help.caption, help.type, help.owner));
}

INSTANTIATE_TEST_SUITE_P(FocusedControls, HelpKeyTest,
                         ::testing::Values(IDC_UNIT_LIST, IDC_NEW_IP, IDC_FIND));

}  // namespace
}  // namespace quernet::test
