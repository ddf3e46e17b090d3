/*
 * Gives Qt's accessibility layer a read-only text interface for dialog statics and IP address
 * controls. Install registers MakeAccessible as a factory; Qt calls it with an object that needs
 * an interface, and a null result leaves that object to Qt's other factories. An AccessibleText
 * fetches its text through a function at each query, so it has no copy that could fall behind the
 * control.
 */
#include "AccessibleText.h"

#include <QLabel>

#include "ControlWidgets.h"

namespace {

AccessibleText::StaticTest dialogStaticTest = nullptr;

QAccessibleInterface* MakeAccessible(const QString& /*className*/, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) {
        return nullptr;
    }
    if (auto* address = dynamic_cast<IpAddressWidget*>(widget)) {
        return new AccessibleText(widget, QAccessible::EditableText,
                                  [address] { return address->DottedText(); });
    }
    auto* label = qobject_cast<QLabel*>(widget);
    // An icon stays a picture.
    if (label && label->pixmap().isNull() && dialogStaticTest(*label)) {
        return new AccessibleText(widget, QAccessible::StaticText,
                                  [label] { return label->text(); });
    }
    return nullptr;
}

}  // namespace

AccessibleText::AccessibleText(QWidget* widget, QAccessible::Role role,
                               std::function<QString()> value)
    : QAccessibleWidget(widget, role), value_(std::move(value)) {}

void AccessibleText::Install(StaticTest isDialogStatic) {
    // Stored before the factory is registered, because MakeAccessible calls it for labels without
    // a picture.
    dialogStaticTest = isDialogStatic;
    QAccessible::installFactory(MakeAccessible);
}

QString AccessibleText::text(QAccessible::Text t) const {
    switch (t) {
        case QAccessible::Name:
            return widget()->accessibleName();
        case QAccessible::Value:
            return value_();
        default:
            return QAccessibleWidget::text(t);
    }
}

void* AccessibleText::interface_cast(QAccessible::InterfaceType t) {
    // The base class does not know of the added text interface; without this case Qt would not
    // find the text functions.
    if (t == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(t);
}

void AccessibleText::selection(int /*selectionIndex*/, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
}

QString AccessibleText::text(int startOffset, int endOffset) const {
    const QString value = value_();
    if (startOffset < 0 || startOffset > endOffset) {
        return {};
    }
    return value.mid(startOffset, endOffset - startOffset);
}

int AccessibleText::characterCount() const {
    return static_cast<int>(value_().size());
}

QString AccessibleText::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = offset;
    *endOffset = offset;
    return {};
}
