#include "AboutTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <sstream>

#include "ProgramResources.h"
#include "Resource.h"

const std::string EXPECTED_INFO_TEXT =
    "Oltrix WEB IP Address Configurator:\n"
    "\n"
    "* The program file \"Quernet.exe\" can be copied into the desktop\n"
    "   of your PC. There is no setup or installation necessary.\n"
    "\n"
    "* The new IP configuration is sent via Ethernet and UDP broadcast\n"
    "   to the Oltrix Web-Server unit:\n"
    " - It is possible to configure the Oltrix Web-Server for all possible networks\n"
    "   and IP address ranges.\n"
    " - For this it is not necessary to reconfigure the IP settings of your computer.\n"
    " - The Oltrix Web-Server and the computer must be connected to each other\n"
    "   via one and the same physical Ethernet. It is also possible to use a\n"
    "   \"CrossOver\" Ethernet cable.\n"
    " - It is not possible to configure a unit if it is located behind a gateway.\n"
    " - To configure the 2nd IP address of an Oltrix Web-Server2 unit it is necessary\n"
    "   that it was setup with a Oltrix WEB Configurator dated Dec. 2007 (or newer).\n"
    "\n"
    "* Attention: The configuration process is not protected by a password!\n"
    "   Therefore it is possible to re-configure all Oltrix Web-Servers in the network!\n";

namespace {

class ProgramResourcesEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { RegisterProgramResources(); }
};
[[maybe_unused]] ::testing::Environment* const programResources =
    ::testing::AddGlobalTestEnvironment(new ProgramResourcesEnvironment);

}  // namespace

ModalDriver::ModalDriver(std::function<void(QWidget&)> act) {
    QObject::connect(&m_poll, &QTimer::timeout, [this, act = std::move(act)] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && !m_ran) {
            m_ran = true;
            m_poll.stop();
            act(*modal);
        }
    });
    m_poll.start(0);
}

void MainWindowTest::SetUp() {
    ASSERT_TRUE(m_dlg.Create());
    Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
}

void MainWindowTest::TearDown() {
    m_dlg.DestroyWindow();
}

void MainWindowTest::ChooseSystemCommand(UINT nID) {
    CMenu& menu = *m_dlg.GetSystemMenu();
    int pos = 0;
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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed menu
    QCoreApplication::processEvents();
}

void MainWindowTest::PressF1On(int controlId) {
    CWnd* control = m_dlg.GetDlgItem(controlId);
    ASSERT_NE(control, nullptr);
    control->SetFocus();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
}

std::string MainWindowTest::Snapshot() const {
    std::ostringstream out;
    out << (Window().isMinimized() ? "minimised" : "normal") << ' '
        << Window().windowTitle().toStdString() << '\n';
    for (const QWidget* widget : Window().findChildren<QWidget*>()) {
        const QRect place = widget->geometry();
        out << widget->metaObject()->className() << ' ' << place.x() << ',' << place.y() << ' '
            << place.width() << 'x' << place.height() << (widget->isVisible() ? " shown" : "")
            << (widget->isEnabled() ? " enabled" : "")
            << (widget == Window().focusWidget() ? " focus" : "");
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            out << " [" << label->text().toStdString() << ']';
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            out << " [" << button->text().toStdString() << ']' << button->isChecked();
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            out << " [" << edit->text().toStdString() << ']';
        } else if (const auto* list = qobject_cast<const QListWidget*>(widget)) {
            out << " lines " << list->count() << " current " << list->currentRow();
        } else if (const auto* bar = qobject_cast<const QProgressBar*>(widget)) {
            out << " at " << bar->value();
        }
        out << '\n';
    }
    return out.str();
}

void SaveScreenshot(QWidget& window, const std::string& name) {
    const QString dir = QStringLiteral(QUERNET_SCREENSHOT_DIR);
    const QString path = dir + '/' + QString::fromStdString(name) + QStringLiteral(".png");
    ASSERT_TRUE(QDir().mkpath(dir) && window.grab().save(path, "PNG")) << path.toStdString();
    const QImage saved(path);
    EXPECT_EQ(saved.size(), window.size() * window.devicePixelRatio());
}
