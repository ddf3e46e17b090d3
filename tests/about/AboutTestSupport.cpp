#include "AboutTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <sstream>

namespace quernet::test {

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

std::string Snapshot(const QWidget& window) {
    std::ostringstream out;
    out << (window.isMinimized() ? "minimised" : "normal") << ' '
        << window.windowTitle().toStdString() << '\n';
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        const QRect place = widget->geometry();
        out << widget->metaObject()->className() << ' ' << place.x() << ',' << place.y() << ' '
            << place.width() << 'x' << place.height() << (widget->isVisible() ? " shown" : "")
            << (widget->isEnabled() ? " enabled" : "")
            << (widget == window.focusWidget() ? " focus" : "");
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

}  // namespace quernet::test
