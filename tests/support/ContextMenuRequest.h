#pragma once
// A right click as the window system reports it to the widget under the mouse (the offscreen
// platform turns no mouse event into a context menu request by itself).

#include <QApplication>
#include <QContextMenuEvent>
#include <QWidget>

namespace quernet::test {

inline void SendContextMenuRequest(QWidget* window, QPoint pos) {
    QWidget* target = window->childAt(pos);
    if (!target) {
        target = window;
    }
    QContextMenuEvent event(QContextMenuEvent::Mouse, target->mapFrom(window, pos),
                            window->mapToGlobal(pos));
    QApplication::sendEvent(target, &event);
}

}  // namespace quernet::test
