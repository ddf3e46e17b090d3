#pragma once
// The main dialog on a scripted socket layer: Find runs at once on the fake's own clock, and
// every message box is recorded instead of shown.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>
#include <string>
#include <string_view>
#include <vector>

#include "FakeSockets.h"
#include "MessageBoxRecorder.h"
#include "ProgramResources.h"
#include "QuernetDlg.h"
#include "Resource.h"

class FindDialogFixture : public ::testing::Test {
  protected:
    FindDialogFixture() {
        RegisterProgramResources();
        sockets.interfaces = {quernet::Ipv4(10, 0, 0, 1)};
        dialog.Create();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.GetSafeHwnd()));
    }

    /// A datagram that reaches the endpoint of interface `endpoint` while the next Find listens.
    void Arrive(std::string datagram, std::size_t endpoint = 0) {
        sockets.Queue(endpoint, std::move(datagram), std::chrono::milliseconds(250));
    }
    /// The replies of a simulated unit (unitsim's SPEC: "id=0A1B2C ip=10.0.0.10 name=Lab").
    void Answer(std::string_view spec, std::size_t endpoint = 0);

    void ClickFind() { QTest::mouseClick(Widget(IDC_FIND), Qt::LeftButton); }
    void DoubleClickLine(int line);
    static void PressEnter();

    QWidget* Widget(int id) const { return dialog.GetDlgItem(id)->GetSafeHwnd(); }
    QListWidget* ListWidget() const { return static_cast<QListWidget*>(Widget(IDC_UNIT_LIST)); }
    CListBox& List() const { return *dialog.GetDlgItem<CListBox>(IDC_UNIT_LIST); }
    /// The lines of the unit list, as the selection reads them.
    std::vector<std::string> Lines() const;

    quernet::FakeSockets sockets;
    MessageBoxRecorder boxes;
    CQuernetDlg dialog{sockets};
};
