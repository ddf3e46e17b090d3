#pragma once
// The main window on the fake sockets, shown modelessly with its message boxes recorded, and the
// steps a user takes to send a unit a new configuration.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "FakeSockets.h"
#include "MessageBoxRecorder.h"
#include "ProgramResources.h"
#include "QuernetDlg.h"
#include "Resource.h"
#include "UnitProtocol.h"

namespace quernet::test {

inline constexpr Ipv4Address COMPUTER = Ipv4(10, 0, 0, 1);
inline constexpr UINT_PTR COUNTDOWN_TIMER = 1;

/// The four fields of an IP address control as typed; an empty text leaves its field blank.
using Fields = std::array<const char*, 4>;
inline constexpr Fields BLANK{"", "", "", ""};

/// A unit's reply: ID 0A1B2C with this DHCP flag, and the index part of its interface
/// ("\0 0\0" for the first, "\0 1\0" for the second, "" for none).
inline std::string UnitReply(char dhcp, std::string_view indexPart) {
    return std::string("0A1B2C ") + dhcp +
           " 10.0.0.10       255.255.255.0   10.0.0.254      Lab bench" + std::string(indexPart);
}
inline const std::string FIRST_INTERFACE("\0 0\0", 4);
inline const std::string SECOND_INTERFACE("\0 1\0", 4);

/// The main window on any sockets, with the steps a user takes.
template <class SocketsKind>
class DialogFixture : public ::testing::Test {
  protected:
    DialogFixture() { RegisterProgramResources(); }
    ~DialogFixture() override { dialog.DestroyWindow(); }

    QWidget* Widget(int id) const { return dialog.GetDlgItem(id)->GetSafeHwnd(); }

    void Click(int id) { QTest::mouseClick(Widget(id), Qt::LeftButton); }

    /// A double click on a line of the unit list.
    void SelectLine(int line) {
        auto* list = static_cast<QListWidget*>(Widget(IDC_UNIT_LIST));
        ASSERT_LT(line, list->count());
        list->setCurrentRow(line);
        const QPoint at = list->visualItemRect(list->item(line)).center();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_TRUE(dialog.GetDlgItem(IDC_SEND)->IsWindowEnabled()) << "the unit is selected";
    }

    /// Types each field of an IP address control into its own box.
    void Type(int id, const Fields& fields) {
        const QWidget* control = Widget(id);
        const auto boxes = control->findChildren<QLineEdit*>();
        ASSERT_EQ(boxes.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QTest::keyClicks(boxes[i], fields[static_cast<std::size_t>(i)]);
        }
    }

    void Enter(const Fields& ip, const Fields& netmask, const Fields& gateway) {
        Type(IDC_NEW_IP, ip);
        Type(IDC_NEW_NETMASK, netmask);
        Type(IDC_NEW_GATEWAY, gateway);
    }

    bool SendBarShown() const { return dialog.GetDlgItem(IDC_SEND_PROGRESS)->IsWindowVisible(); }

    SocketsKind sockets;
    MessageBoxRecorder boxes;
    CQuernetDlg dialog{sockets};
};

class MainWindowTest : public DialogFixture<FakeSockets> {
  protected:
    MainWindowTest() {
        sockets.interfaces = {COMPUTER};
        dialog.Create();
    }

    /// "Find" with one unit answering, then a double click on its line: the unit is selected.
    void FindAndSelect(const std::string& reply) {
        sockets.Queue(0, reply);
        Click(IDC_FIND);
        ASSERT_EQ(dialog.GetDlgItem<CListBox>(IDC_UNIT_LIST)->GetCount(), 1)
            << "the unit is listed";
        SelectLine(0);
    }

    /// Every datagram sent that is not a probe, in order.
    std::vector<std::string> Commands() const {
        std::vector<std::string> commands;
        for (const FakeSockets::Sent& sent : sockets.sent) {
            if (sent.data != PROBE) {
                commands.push_back(sent.data);
            }
        }
        return commands;
    }

    std::size_t Probes() const { return sockets.sent.size() - Commands().size(); }
};

}  // namespace quernet::test
