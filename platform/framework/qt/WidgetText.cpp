/*
 * Gets and sets the one text a widget shows. Both functions try the same kinds in the same order,
 * so a text that is set is read back from the same property.
 */
#include "WidgetText.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

QString WidgetText(const QWidget* widget) {
    // Asked first, since a label or button can itself be a top-level window; its title then
    // counts, not its own text.
    if (widget->isWindow()) {
        return widget->windowTitle();
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
        return box->title();
    }
    return {};
}

void SetWidgetText(QWidget* widget, const QString& text) {
    if (widget->isWindow()) {
        widget->setWindowTitle(text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        box->setTitle(text);
    }
}
