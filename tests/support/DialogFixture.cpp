/*
 * Drives the dialog as a user would: QTest clicks and keys go to the Qt widgets behind the
 * controls, and what the tests read comes back from those controls and from the fake sockets'
 * record. The constructor shows the window and makes it active, since keys go to whatever has the
 * focus. A helper's ASSERT ends only that helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
 * On the scripted sockets a reply must be queued before Find is clicked, because the Find runs to
 * its end inside the click.
 */
#include "DialogFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <utility>

#include "ContextMenuRequest.h"
#include "NetnsGuard.h"
#include "ProgramResources.h"
#include "ReplyText.h"
#include "Screenshot.h"
#include "SimUnit.h"
#include "UnitProtocol.h"

namespace quernet::test {
namespace {

// Before any dialog, whose constructor loads the icon, and for the tests of the resources alone.
class ProgramResourcesEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { RegisterProgramResources(); }
};
// GoogleTest takes ownership of the environment. The variable exists only so that the registration
// runs while statics are initialised, before main starts the tests.
[[maybe_unused]] ::testing::Environment* const PROGRAM_RESOURCES =
    ::testing::AddGlobalTestEnvironment(new ProgramResourcesEnvironment);

}  // namespace

template <class SocketsKind>
DialogFixtureOn<SocketsKind>::DialogFixtureOn() {
    // ASSERT does not compile in a constructor, because it returns; EXPECT records the failure
    // instead.
    EXPECT_TRUE(dialog.Create());
    Window().activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Window()));
}

template <class SocketsKind>
DialogFixtureOn<SocketsKind>::~DialogFixtureOn() {
    dialog.DestroyWindow();
}

template <class SocketsKind>
QWidget* DialogFixtureOn<SocketsKind>::Widget(int id) const {
    return dialog.GetDlgItem(id)->GetSafeHwnd();
}

template <class SocketsKind>
QWidget* DialogFixtureOn<SocketsKind>::Focused() {
    return QApplication::focusWidget();
}

template <class SocketsKind>
void DialogFixtureOn<SocketsKind>::Click(int id) const {
    QTest::mouseClick(Widget(id), Qt::LeftButton);
}

template <class SocketsKind>
void DialogFixtureOn<SocketsKind>::PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(Focused(), key, modifiers);
}

template <class SocketsKind>
void DialogFixtureOn<SocketsKind>::Type(const std::string& keys) {
    for (const char key : keys) {
        // Asks for the focus again at each key, because a key may move it.
        QTest::keyClick(Focused(), key);
    }
}

template <class SocketsKind>
void DialogFixtureOn<SocketsKind>::TypeAddress(int id, const AddressFields& fields) const {
    const QWidget* control = Widget(id);
    // The edits are taken in the order findChildren returns them as the fields from first to last.
    // An empty text types nothing, and what a field already holds is not cleared first.
    const auto edits = control->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 4);
    for (int i = 0; i < 4; ++i) {
        QTest::keyClicks(edits[i], fields[static_cast<std::size_t>(i)]);
    }
}

template <class SocketsKind>
void DialogFixtureOn<SocketsKind>::TypeNewAddresses(const AddressFields& ip,
                                                    const AddressFields& netmask,
                                                    const AddressFields& gateway) const {
    ASSERT_NO_FATAL_FAILURE(TypeAddress(IDC_NEW_IP, ip));
    ASSERT_NO_FATAL_FAILURE(TypeAddress(IDC_NEW_NETMASK, netmask));
    ASSERT_NO_FATAL_FAILURE(TypeAddress(IDC_NEW_GATEWAY, gateway));
}

template <class SocketsKind>
void DialogFixtureOn<SocketsKind>::RightClickOnAFreeSpot() const {
    // The lower right corner, below and right of every group box.
    SendContextMenuRequest(&Window(), QPoint(Window().width() - 4, Window().height() - 4));
}

template <class SocketsKind>
void DialogFixtureOn<SocketsKind>::ChooseSystemCommand(UINT nID) {
    CMenu& menu = *dialog.GetSystemMenu();
    int pos = 0;
    // Without a match pos ends at the item count, which is the place the appended item then takes:
    // in a menu of three items, 3.
    while (pos < menu.GetMenuItemCount() && menu.GetMenuItemID(pos) != nID) {
        ++pos;
    }
    if (pos == menu.GetMenuItemCount()) {
        menu.AppendMenu(MF_STRING, nID, "Test command");
    }
    QTest::keyClick(&Window(), Qt::Key_Space, Qt::AltModifier);
    auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(shown, nullptr) << "Alt+Space opened no menu";
    ASSERT_LT(pos, shown->actions().size());
    shown->actions().at(pos)->trigger();
    shown->close();
    // processEvents does not carry out deferred deletions, so the closed menu is deleted here
    // first; the command then arrives in the call below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed menu
    QCoreApplication::processEvents();
}

template <class SocketsKind>
void DialogFixtureOn<SocketsKind>::PressF1On(int id) {
    CWnd* control = dialog.GetDlgItem(id);
    ASSERT_NE(control, nullptr);
    control->SetFocus();
    ASSERT_NE(Focused(), nullptr);
    PressKey(Qt::Key_F1);
}

template <class SocketsKind>
QListWidget* DialogFixtureOn<SocketsKind>::ListWidget() const {
    return static_cast<QListWidget*>(Widget(IDC_UNIT_LIST));
}

template <class SocketsKind>
std::vector<std::string> DialogFixtureOn<SocketsKind>::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(List().GetCount()));
    for (int line = 0; line < List().GetCount(); ++line) {
        lines.push_back(List().GetText(line));
    }
    return lines;
}

template <class SocketsKind>
std::vector<std::string> DialogFixtureOn<SocketsKind>::ListedUnits() const {
    std::vector<std::string> units;
    for (const std::string& line : Lines()) {
        // Takes the first six characters as the ID and the last one as the Idx, so a line must not
        // be empty and an Idx has one digit.
        units.push_back(line.substr(0, 6) + ' ' + line.back());
    }
    return units;
}

template <class SocketsKind>
void DialogFixtureOn<SocketsKind>::DoubleClickLine(int line) const {
    QListWidget* list = ListWidget();
    ASSERT_LT(line, list->count());
    const QPoint at = list->visualItemRect(list->item(line)).center();
    // Item rectangles are in viewport coordinates, so the click goes to the viewport and not to
    // the list widget.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

template <class SocketsKind>
void DialogFixtureOn<SocketsKind>::SelectLine(int line) const {
    ASSERT_NO_FATAL_FAILURE(DoubleClickLine(line));
    ASSERT_TRUE(dialog.GetDlgItem(IDC_SEND)->IsWindowEnabled()) << "the unit is selected";
}

// Skips the Find and the list: fills both copies by hand, lets UpdateData(FALSE) write them to the
// controls, and enables Send, since no selection handler runs here.
template <class SocketsKind>
void DialogFixtureOn<SocketsKind>::SelectUnit(const std::string& id, const std::string& dhcp,
                                              const std::string& ip, const std::string& netmask,
                                              const std::string& gateway, const std::string& name,
                                              const std::string& idx) {
    dialog.m_strUnitId = dialog.m_strSelId = id;
    dialog.m_strUnitDhcp = dialog.m_strSelDhcp = dhcp;
    dialog.m_strUnitIp = dialog.m_strSelIp = ip;
    dialog.m_strUnitNetmask = dialog.m_strSelNetmask = netmask;
    dialog.m_strUnitGateway = dialog.m_strSelGateway = gateway;
    dialog.m_strUnitName = dialog.m_strSelName = name;
    dialog.m_strUnitIdx = dialog.m_strSelIdx = idx;
    dialog.UpdateData(FALSE);
    dialog.GetDlgItem(IDC_SEND)->EnableWindow(TRUE);
}

template <class SocketsKind>
bool DialogFixtureOn<SocketsKind>::SendBarShown() const {
    return dialog.GetDlgItem(IDC_SEND_PROGRESS)->IsWindowVisible() != FALSE;
}

template <class SocketsKind>
QImage DialogFixtureOn<SocketsKind>::SaveScreenshot(const std::string& name) const {
    // Qualified, because the member of the same name hides the free function.
    return test::SaveScreenshot(Window(), name);
}

// The member bodies are in this file only, so another socket layer needs its own line here and an
// extern one in the header.
template class DialogFixtureOn<FakeSockets>;
template class DialogFixtureOn<PosixSockets>;

DialogFixture::DialogFixture() {
    // The base has already shown the dialog, so the interface counts from the first Find or Send
    // on.
    sockets.interfaces = {{"eth0", COMPUTER}};
}

void DialogFixture::Arrive(std::string datagram, std::size_t endpoint) {
    sockets.Queue(endpoint, std::move(datagram), std::chrono::milliseconds(250));
}

void DialogFixture::Answer(std::string_view spec, std::size_t endpoint) {
    std::string error;
    const auto unit = quernet::sim::ParseUnitSpec(spec, error);
    ASSERT_TRUE(unit) << error;
    for (std::string& datagram : quernet::sim::ReplyDatagrams(*unit)) {
        Arrive(std::move(datagram), endpoint);
    }
}

void DialogFixture::FindAndSelect(std::string reply) {
    Arrive(std::move(reply));
    Click(IDC_FIND);
    ASSERT_EQ(List().GetCount(), 1) << "the unit is listed";
    SelectLine(0);
}

std::vector<std::string> DialogFixture::Commands() const {
    std::vector<std::string> commands;
    for (const quernet::FakeSockets::Sent& sent : sockets.sent) {
        // Tells a command from a probe by content alone: whatever differs from PROBE counts.
        if (sent.data != quernet::PROBE) {
            commands.push_back(sent.data);
        }
    }
    return commands;
}

std::size_t DialogFixture::Probes() const {
    return sockets.sent.size() - Commands().size();
}

void LanDialogFixture::SetUp() {
    // A skip in SetUp keeps the test body, and so its Find or Send, from running; the dialog
    // itself is already open by then.
    if (!quernet::InPrivateNetworkNamespace()) {
        GTEST_SKIP() << "needs the network namespace of a simulated LAN (tools/netlab/netlab)";
    }
}

}  // namespace quernet::test
