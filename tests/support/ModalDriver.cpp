#include "ModalDriver.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <utility>

namespace quernet::test {

ModalDriver::ModalDriver(std::function<void(QWidget&)> act) {
    QObject::connect(&poll_, &QTimer::timeout, [this, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || ran_) {
            return;
        }
        ran_ = true;
        poll_.stop();
        const QPointer<QWidget> box(modal);
        act(*modal);
        if (box && box->isVisible()) {
            box->close();
        }
        // A box that refuses to close (one without an escape button) still ends its loop hidden.
        if (box && box->isVisible()) {
            box->hide();
        }
    });
    poll_.start(0);
}

QAbstractButton* DefaultButton(QWidget& box) {
    for (QPushButton* button : box.findChildren<QPushButton*>()) {
        if (button->isDefault()) {
            return button;
        }
    }
    // A message box marks its default button only once it is shown.
    if (auto* message = qobject_cast<QMessageBox*>(&box)) {
        for (QAbstractButton* button : message->buttons()) {
            if (message->buttonRole(button) == QMessageBox::AcceptRole) {
                return button;
            }
        }
    }
    return nullptr;
}

}  // namespace quernet::test
