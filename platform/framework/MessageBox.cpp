#include "MessageBox.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <algorithm>
#include <utility>

#include "ResourceRegistry.h"
#include "WinApp.h"
#include "qt/Text.h"

namespace {

QMessageBox::Icon IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONSTOP:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// Qt's box word-wraps a text wider than about 500 pixels; this one shows each line as given, as
// Windows' boxes do with texts laid out line by line.
class LineKeepingMessageBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    // Qt sizes the box anew, wrapping again, when it is shown and on each layout request.
    bool event(QEvent* event) override {
        const bool handled = QMessageBox::event(event);
        if (KeepLines() && event->type() == QEvent::Show && !event->spontaneous() &&
            !testAttribute(Qt::WA_Moved)) {
            adjustPosition(parentWidget());  // centred again at its new size
            setAttribute(Qt::WA_Moved, false);
        }
        return handled;
    }

  private:
    /// Undoes Qt's wrapping, if any, and sizes the box to the lines; returns whether it did.
    bool KeepLines() {
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label || !label->wordWrap()) {
            return false;
        }
        label->setWordWrap(false);
        layout()->activate();
        const QSize lines = layout()->totalMinimumSize();
        setFixedSize(std::max(width(), lines.width()), lines.height());
        // As Qt does after sizing its box: the request the change posted would only wrap again.
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
        return true;
    }
};

int ShowQtMessageBox(const MessageBoxRequest& request) {
    LineKeepingMessageBox box(IconOf(request.type), ToQString(request.caption), QString(),
                              QMessageBox::Ok, request.owner);
    box.setTextFormat(Qt::PlainText);
    box.setText(ToQString(request.text));
    box.exec();
    return IDOK;
}

MessageBoxFunction& CurrentFunction() {
    static MessageBoxFunction current = ShowQtMessageBox;
    return current;
}

}  // namespace

MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction show) {
    return std::exchange(CurrentFunction(), show ? std::move(show) : ShowQtMessageBox);
}

int ShowMessageBox(const MessageBoxRequest& request) {
    return CurrentFunction()(request);
}

int ShowFailureBox(std::string_view text) {
    return ShowMessageBox({nullptr, std::string(text), AfxGetAppTitle(), MB_ICONSTOP});
}

int AfxMessageBox(UINT nIDPrompt, UINT nType) {
    if ((nType & MB_ICONMASK) == 0) {
        nType |= MB_ICONEXCLAMATION;
    }
    return ShowMessageBox({nullptr, LoadString(nIDPrompt), AfxGetAppTitle(), nType});
}
