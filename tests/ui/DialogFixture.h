#pragma once
// The main dialog, shown modelessly on a scripted socket layer, with every message box recorded
// instead of shown. Derive a test fixture from it (or use it as is with TEST_F):
//
//     class FindTest : public DialogFixture {};
//     TEST_F(FindTest, ...) {
//         sockets.interfaces = {quernet::Ipv4(10, 0, 0, 1)};
//         Click(IDC_FIND);
//         EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"No Units Found!"});
//     }

#include <gtest/gtest.h>

#include <QWidget>
#include <string>

#include "FakeSockets.h"
#include "MessageBoxRecorder.h"
#include "QuernetDlg.h"
#include "Resource.h"

class DialogFixture : public ::testing::Test {
  protected:
    /// Shows the dialog, made with the program's resources, as the active window.
    DialogFixture();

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
    /// A right click on a spot of the dialog without a control.
    void RightClickOnAFreeSpot() const;

    /// Shows a unit as the unit selection leaves it: working and shown copies, "Send" enabled.
    void SelectUnit(const std::string& id, const std::string& dhcp, const std::string& ip,
                    const std::string& netmask, const std::string& gateway, const std::string& name,
                    const std::string& idx);

    /// Writes the window as <name>.png into the build tree's screenshots folder; returns the
    /// path.
    std::string SaveScreenshot(const std::string& name) const;

  private:
    // Before the dialog, whose constructor loads the icon.
    struct ResourcesRegistered {
        ResourcesRegistered();
    } m_resources;

  protected:
    quernet::FakeSockets sockets;
    MessageBoxRecorder boxes;
    CQuernetDlg dialog{sockets};
};
