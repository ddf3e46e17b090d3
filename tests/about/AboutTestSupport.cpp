/*
 * Turns a live window into text, so that two states of it can be compared as plain strings. The
 * first line gives the window's own state and title; one line per descendant widget follows, in
 * the order findChildren returns them, so creating widgets in another order changes the text too.
 */
#include "AboutTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <sstream>

namespace quernet::test {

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
        // The first cast that matches decides what is added; a widget of another class, such as a
        // plain container, shows just its class, place and state.
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            out << " [" << label->text().toStdString() << ']';
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            // The checked state follows as a digit: an unchecked OK button ends in "[OK]0".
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
