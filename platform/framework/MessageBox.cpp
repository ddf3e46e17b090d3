#include "MessageBox.h"

#include <QMessageBox>
#include <utility>

#include "Resources.h"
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

int ShowQtMessageBox(const MessageBoxRequest& request) {
    QMessageBox box(IconOf(request.type), ToQString(request.caption), QString(), QMessageBox::Ok,
                    request.owner);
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

int AfxMessageBox(UINT nIDPrompt, UINT nType) {
    if ((nType & MB_ICONMASK) == 0) {
        nType |= MB_ICONEXCLAMATION;
    }
    return ShowMessageBox({nullptr, LoadString(nIDPrompt), AfxGetAppTitle(), nType});
}
