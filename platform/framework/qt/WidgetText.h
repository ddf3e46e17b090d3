#pragma once
// The window text of a widget, whatever its kind.

#include <QString>

class QWidget;

QString WidgetText(const QWidget* widget);
void SetWidgetText(QWidget* widget, const QString& text);
