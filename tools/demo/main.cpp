// quernet-demo: the main window against a simulated LAN, driven through the keyboard as a user
// would drive it: Find, choose line 0, type a new fixed address, Send, wait for the refresh.
// Saves a screenshot after the Find and after the refresh. Runs only inside a network namespace
// made for it (tools/netlab/netlab).

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "ExitCodes.h"
#include "MessageBox.h"
#include "NetnsGuard.h"
#include "NewAddress.h"
#include "PosixSockets.h"
#include "ProgramResources.h"
#include "QuernetDlg.h"
#include "ResourceIds.h"
#include "WinApp.h"

namespace {

/// Tab presses that reach any control from any other.
constexpr int MAX_TABS = 40;
/// The countdown of a second interface (18 ticks of 500 ms), the restart and the new Find.
constexpr int REFRESH_TIMEOUT_MS = 30000;

/// The dialog under test and the keys pressed on it.
class DemoDriver {
  public:
    explicit DemoDriver(CQuernetDlg& dialog) : dialog_(dialog), window_(dialog.GetSafeHwnd()) {}

    QWidget* Control(int id) const { return dialog_.GetDlgItem(id)->GetSafeHwnd(); }

    /// The widget that gets the keys: the window's focus, whether or not a window manager made
    /// the window active.
    QWidget* Focus() const {
        QWidget* focus = window_->focusWidget();
        return focus != nullptr ? focus : window_;
    }

    void Press(Qt::Key key) { QTest::keyClick(Focus(), key); }

    /// Types one key at a time into whatever has the focus then, as the focus moves on within
    /// an IP address control.
    void Type(const std::string& text) {
        for (const char key : text) {
            QTest::keyClick(Focus(), key);
        }
    }

    /// Presses Tab until the keyboard focus is in the control.
    bool TabTo(int id) {
        QWidget* target = Control(id);
        for (int tabs = 0; tabs < MAX_TABS; ++tabs) {
            if (Focus() == target || target->isAncestorOf(Focus())) {
                return true;
            }
            Press(Qt::Key_Tab);
        }
        return false;
    }

    bool Save(const QString& path) const {
        if (!window_->grab().save(path, "PNG")) {
            return false;
        }
        std::cout << "screenshot: " << path.toStdString() << std::endl;
        return true;
    }

    CListBox& List() const { return *dialog_.GetDlgItem<CListBox>(IDC_UNIT_LIST); }

    /// The index of the first list line of the unit with this ID showing this address.
    std::optional<int> FindLine(const std::string& id, const std::string& ip) const {
        for (int line = 0; line < List().GetCount(); ++line) {
            const std::string text = List().GetText(line);
            if (text.starts_with(id) && text.find(' ' + ip + ' ') != std::string::npos) {
                return line;
            }
        }
        return std::nullopt;
    }

    bool CountingDown() const { return dialog_.IsTimerRunning(dialog_.m_nTimerId); }

    /// Lets the countdown run until its last tick has stopped it and run the new Find, which
    /// filled the list that Send emptied.
    bool WaitForRefresh() {
        const QDeadlineTimer deadline(REFRESH_TIMEOUT_MS);
        while (!deadline.hasExpired()) {
            QTest::qWait(50);
            if (!CountingDown() && List().GetCount() > 0) {
                return true;
            }
        }
        return false;
    }

  private:
    CQuernetDlg& dialog_;
    QWidget* window_;
};

int Fail(const std::string& what) {
    std::cerr << "quernet-demo: " << what << '\n';
    return quernet::EXIT_FAILED;
}

int RunDemo(CQuernetDlg& dialog, const QDir& out) {
    DemoDriver demo(dialog);

    // "Find" has the focus and is the default button when the window opens.
    demo.Press(Qt::Key_Return);
    if (demo.List().GetCount() == 0) {
        return Fail("Find listed no units");
    }
    std::cout << "found " << demo.List().GetCount() << " unit interfaces" << std::endl;
    if (!demo.Save(out.filePath("1-found.png"))) {
        return Fail("cannot save the first screenshot");
    }

    // The list has the focus and line 0 is selected: Enter chooses it.
    demo.Press(Qt::Key_Return);
    const std::string id = dialog.m_strSelId;
    const auto newIp = quernet::demo::NewFixedAddress(dialog.m_strSelIp);
    if (id.empty() || !newIp) {
        return Fail("Enter did not select the unit of line 0");
    }
    std::cout << "unit " << id << " at " << dialog.m_strSelIp << " gets " << *newIp << std::endl;

    if (!demo.TabTo(IDC_NEW_IP)) {
        return Fail("Tab does not reach the new IP address");
    }
    demo.Type(*newIp);
    demo.Press(Qt::Key_Tab);
    demo.Type(dialog.m_strSelNetmask);
    if (demo.Control(IDC_NEW_GATEWAY)->isEnabled()) {
        demo.Press(Qt::Key_Tab);
        demo.Type(dialog.m_strSelGateway);
    }
    if (!demo.TabTo(IDC_SEND)) {
        return Fail("Tab does not reach Send");
    }
    demo.Press(Qt::Key_Return);
    if (!demo.CountingDown()) {
        return Fail("Send did not start the countdown");
    }

    if (!demo.WaitForRefresh()) {
        return Fail("the countdown did not end in a filled list");
    }
    if (!demo.Save(out.filePath("2-sent.png"))) {
        return Fail("cannot save the second screenshot");
    }
    if (!demo.FindLine(id, *newIp)) {
        return Fail("the refreshed list does not show unit " + id + " at " + *newIp);
    }
    std::cout << "unit " << id << " now answers at " << *newIp << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "--out") {
        std::cerr << "usage: quernet-demo --out DIR\n";
        return quernet::EXIT_USAGE;
    }
    if (!quernet::InPrivateNetworkNamespace()) {
        std::cerr << quernet::NetnsRefusal("quernet-demo");
        return quernet::EXIT_NO_NAMESPACE;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    QApplication app(argc, argv);
    AfxApplyClassicLook();
    quernet::RegisterProgramResources();
    // A box would wait for a click that never comes: it is printed and the step's check fails.
    SetMessageBoxFunction([](const MessageBoxRequest& box) {
        std::cerr << "quernet-demo: box \"" << box.caption << "\": " << box.text << '\n';
        return IDOK;
    });

    quernet::PosixSockets sockets;
    CQuernetDlg dialog(sockets);
    if (!sockets.Startup() || !dialog.Create()) {
        return Fail("cannot open the main window");
    }
    QWidget* window = dialog.GetSafeHwnd();
    window->activateWindow();
    if (!QTest::qWaitForWindowExposed(window)) {
        return Fail("the main window was not shown");
    }
    const int status = RunDemo(dialog, out);
    dialog.DestroyWindow();
    return status;
}
