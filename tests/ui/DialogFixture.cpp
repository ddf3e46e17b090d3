/*
 * Puts up the main dialog for the UI tests and drives it with simulated Qt mouse and key events,
 * so input takes the path a user's would. Clicks go to a control found by its ID, keys to whatever
 * has the focus at that moment. SelectUnit skips the search and writes the dialog's members
 * directly.
 */
#include "DialogFixture.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include "ContextMenuRequest.h"
#include "ProgramResources.h"

DialogFixture::ResourcesRegistered::ResourcesRegistered() {
    RegisterProgramResources();
}

DialogFixture::DialogFixture() {
    dialog.Create();
    // Qt reports a focus widget only while a window is active, and the key helpers send to that
    // widget.
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.GetSafeHwnd()));
}

QWidget* DialogFixture::Widget(int id) const {
    return dialog.GetDlgItem(id)->GetSafeHwnd();
}

QWidget* DialogFixture::Focused() {
    return QApplication::focusWidget();
}

void DialogFixture::Click(int id) const {
    QTest::mouseClick(Widget(id), Qt::LeftButton);
}

void DialogFixture::PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(Focused(), key, modifiers);
}

void DialogFixture::Type(const std::string& keys) {
    for (const char key : keys) {
        // The focus is looked up again for each key, so typing follows when a key moves it to
        // another field.
        QTest::keyClick(Focused(), key);
    }
}

void DialogFixture::RightClickOnAFreeSpot() const {
    // The lower right corner, below and right of every group box.
    QWidget* window = dialog.GetSafeHwnd();
    SendContextMenuRequest(window, QPoint(window->width() - 4, window->height() - 4));
}

void DialogFixture::SelectUnit(const std::string& id, const std::string& dhcp,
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
    // Copies the members into the controls, so it has to come after all the assignments above.
    dialog.UpdateData(FALSE);
    dialog.GetDlgItem(IDC_SEND)->EnableWindow(TRUE);
}

std::string DialogFixture::SaveScreenshot(const std::string& name) const {
    const QString folder = QStringLiteral(QUERNET_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString path =
        folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
    QWidget* window = dialog.GetSafeHwnd();
    window->repaint();
    // An empty string tells the caller that the picture could not be written.
    return window->grab().save(path, "PNG") ? path.toStdString() : std::string();
}
