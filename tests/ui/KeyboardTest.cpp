// Everything the window and the About box offer, reached and used with the keyboard alone: Find,
// the choice of a unit, the new configuration, Send, the Info text, the system menu with the
// About box and Minimize, and Escape to end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <initializer_list>
#include <string>
#include <vector>

#include "DialogFixture.h"
#include "ModalDriver.h"

namespace quernet::test {
namespace {

class KeyboardTest : public DialogFixture {
  protected:
    bool FocusIn(int id) const {
        return Focused() == Widget(id) || Widget(id)->isAncestorOf(Focused());
    }

    /// Alt+Space, then keys in the menu.
    void SystemMenuKeys(std::initializer_list<int> keys) {
        // A desktop makes the window active again once a menu or box has gone; offscreen, the
        // test does.
        QCoreApplication::processEvents();
        Window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
        QTest::keyClick(&Window(), Qt::Key_Space, Qt::AltModifier);
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_NE(qobject_cast<QMenu*>(menu), nullptr) << "Alt+Space opened no menu";
        for (const int key : keys) {
            QTest::keyClick(menu, static_cast<Qt::Key>(key));
        }
    }
};

TEST_F(KeyboardTest, TheWholeFlowByKeysAlone) {
    Answer("id=0A1B2C ip=10.0.0.10 gw=10.0.0.254 name=Lab bench");
    Answer("id=3C4D5E ip=10.0.0.57 gw=10.0.0.254 name=Office");

    ASSERT_TRUE(FocusIn(IDC_FIND));
    PressKey(Qt::Key_Return);
    ASSERT_EQ(List().GetCount(), 2);
    EXPECT_TRUE(FocusIn(IDC_UNIT_LIST));

    PressKey(Qt::Key_Down);
    EXPECT_EQ(List().GetCurSel(), 1);
    PressKey(Qt::Key_Return);
    EXPECT_EQ(dialog.m_strSelId, "3C4D5E");
    ASSERT_TRUE(dialog.GetDlgItem(IDC_SEND)->IsWindowEnabled());

    PressKey(Qt::Key_Tab);
    ASSERT_TRUE(FocusIn(IDC_NEW_DHCP));
    PressKey(Qt::Key_Space);
    EXPECT_EQ(Item<CButton>(IDC_NEW_DHCP).GetCheck(), BST_CHECKED);
    EXPECT_FALSE(dialog.GetDlgItem(IDC_NEW_IP)->IsWindowEnabled());
    PressKey(Qt::Key_Space);
    EXPECT_TRUE(dialog.GetDlgItem(IDC_NEW_IP)->IsWindowEnabled());

    for (const auto& [id, address] :
         {std::pair{IDC_NEW_IP, "10.0.0.200"}, std::pair{IDC_NEW_NETMASK, "255.255.255.0"},
          std::pair{IDC_NEW_GATEWAY, "10.0.0.254"}}) {
        PressKey(Qt::Key_Tab);
        ASSERT_TRUE(FocusIn(id)) << address;
        Type(address);
    }
    PressKey(Qt::Key_Tab);
    ASSERT_TRUE(FocusIn(IDC_SEND));
    PressKey(Qt::Key_Return);
    EXPECT_EQ(Commands(),
              std::vector<std::string>{"3C4D5E 5 0 10.00.00.200 255.255.255.00 10.00.00.254"});
    EXPECT_TRUE(dialog.IsTimerRunning(1));  // the countdown to the refresh

    PressKey(Qt::Key_F1);
    ASSERT_EQ(boxes.boxes.size(), 1U);
    EXPECT_EQ(boxes.boxes[0].caption, "Info");

    // "Info ..." has no access key: the last item, by arrow key.
    ASSERT_NO_FATAL_FAILURE(SystemMenuKeys({Qt::Key_Up, Qt::Key_Return}));
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.boxes.size(), 2U);
    EXPECT_EQ(boxes.boxes[1].text, boxes.boxes[0].text);

    bool aboutOkFocused = false;
    ModalDriver closeAbout([&](QWidget& about) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&about));
        QWidget* focus = about.focusWidget();
        aboutOkFocused = focus != nullptr && focus->property("text").toString() == "OK";
        QTest::keyClick(focus != nullptr ? focus : &about, Qt::Key_Return);
    });
    ASSERT_NO_FATAL_FAILURE(SystemMenuKeys({Qt::Key_A}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return closeAbout.Ran(); }, 5000));
    EXPECT_TRUE(aboutOkFocused);
    EXPECT_FALSE(dialog.GetEndResult().has_value());

    ASSERT_NO_FATAL_FAILURE(SystemMenuKeys({Qt::Key_M}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window().isMinimized(); }, 5000));
    // Restoring a minimised window is the desktop's: its task bar, or Alt+Tab.
    Window().showNormal();
    Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));

    PressKey(Qt::Key_Escape);
    EXPECT_EQ(dialog.GetEndResult(), IDCANCEL);
}

}  // namespace
}  // namespace quernet::test
