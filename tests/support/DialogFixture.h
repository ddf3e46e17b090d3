#pragma once
// The main dialog, shown modelessly with every message box recorded instead of shown, and the
// steps a user takes on it. Derive a test fixture from it (or use it as is with TEST_F):
//
//     class FindTest : public DialogFixture {};
//     TEST_F(FindTest, ...) {
//         Click(IDC_FIND);
//         EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"No Units Found!"});
//     }
//
// DialogFixture runs on the scripted socket layer; LanDialogFixture on the real one, inside the
// network namespace of a simulated LAN only. Every test program that links this fixture has the
// program's resources registered.

#include <gtest/gtest.h>

#include <QImage>
#include <QListWidget>
#include <QWidget>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "FakeSockets.h"
#include "MessageBoxRecorder.h"
#include "PosixSockets.h"
#include "QuernetDlg.h"
#include "ResourceIds.h"

namespace quernet::test {

/// The four fields of an IP address control as typed; an empty text leaves its field blank.
using AddressFields = std::array<const char*, 4>;
inline constexpr AddressFields BLANK_ADDRESS{"", "", "", ""};

/// The main dialog on the socket layer `SocketsKind`.
template <class SocketsKind>
class DialogFixtureOn : public ::testing::Test {
  protected:
    /// Shows the dialog as the active window.
    DialogFixtureOn();
    ~DialogFixtureOn() override;

    /// The dialog's Qt window.
    QWidget& Window() const { return *dialog.GetSafeHwnd(); }
    /// The widget of a control of the dialog.
    QWidget* Widget(int id) const;
    /// The control object of a control, of its kind (CListBox, CIPAddressCtrl, ...).
    template <class Control>
    Control& Item(int id) const {
        return *dialog.GetDlgItem<Control>(id);
    }
    static QWidget* Focused();

    /// A left click in the middle of a control.
    void Click(int id) const;
    /// A key press to whatever has the focus.
    static void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    /// Keys typed one by one to whatever has the focus.
    static void Type(const std::string& keys);
    /// Types each field of an IP address control into its own box.
    void TypeAddress(int id, const AddressFields& fields) const;
    /// Types the new configuration's IP address, netmask and gateway.
    void TypeNewAddresses(const AddressFields& ip, const AddressFields& netmask,
                          const AddressFields& gateway) const;
    /// A right click on a spot of the dialog without a control.
    void RightClickOnAFreeSpot() const;
    /// Chooses an item of the system menu as a user does: Alt+Space, then the item, whose command
    /// arrives once the menu has gone. A command the menu lacks is appended to it first.
    void ChooseSystemCommand(UINT nID);
    /// Presses F1 with the focus on a control.
    void PressF1On(int id);

    CListBox& List() const { return Item<CListBox>(IDC_UNIT_LIST); }
    QListWidget* ListWidget() const;
    /// The lines of the unit list, as the selection reads them.
    std::vector<std::string> Lines() const;
    /// The ID and Idx of each line of the unit list ("0A1B2C 2").
    std::vector<std::string> ListedUnits() const;
    /// A double click on a line of the unit list.
    void DoubleClickLine(int line) const;
    /// A double click on a line of the unit list that must select its unit.
    void SelectLine(int line) const;

    /// Shows a unit as the unit selection leaves it: working and shown copies, "Send" enabled.
    void SelectUnit(const std::string& id, const std::string& dhcp, const std::string& ip,
                    const std::string& netmask, const std::string& gateway, const std::string& name,
                    const std::string& idx);
    bool SendBarShown() const;

    /// Writes the window as <name>.png into the build tree's screenshots folder; returns the
    /// picture as written.
    QImage SaveScreenshot(const std::string& name) const;

    SocketsKind sockets;
    MessageBoxRecorder boxes;
    CQuernetDlg dialog{sockets};
};

extern template class DialogFixtureOn<FakeSockets>;
extern template class DialogFixtureOn<PosixSockets>;

/// The main dialog on the scripted socket layer, whose computer has one interface, COMPUTER.
/// Find runs at once on the fake's own clock.
class DialogFixture : public DialogFixtureOn<FakeSockets> {
  protected:
    static constexpr Ipv4Address COMPUTER = Ipv4(10, 0, 0, 1);

    DialogFixture();

    /// A datagram that reaches the endpoint of interface `endpoint` while the next Find listens.
    void Arrive(std::string datagram, std::size_t endpoint = 0);
    /// The replies of a simulated unit (a unit as unitsim's --unit takes it: "id=0A1B2C
    /// ip=10.0.0.10 name=Lab").
    void Answer(std::string_view spec, std::size_t endpoint = 0);
    /// "Find" with one unit answering, then a double click on its line: the unit is selected.
    void FindAndSelect(std::string reply);

    /// Every datagram sent that is not a probe, in order.
    std::vector<std::string> Commands() const;
    /// How many probes were sent.
    std::size_t Probes() const;
};

/// The main dialog on the real socket layer. Skips the test outside a network namespace of its
/// own, so that nothing is ever sent from the machine's.
class LanDialogFixture : public DialogFixtureOn<PosixSockets> {
  protected:
    void SetUp() override;
};

}  // namespace quernet::test
