#pragma once
// What a screen reader reads from a control that shows a text but is no Qt text widget: the
// statics of a dialog (their value, under the name of their label) and the IP address control
// (one text, the dotted address).

#include <QAccessibleWidget>
#include <functional>

class QLabel;

class AccessibleText : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    AccessibleText(QWidget* widget, QAccessible::Role role, std::function<QString()> value);

    /// Picks the labels that are statics of a dialog.
    using StaticTest = bool (*)(const QLabel& label);

    /// Makes the statics that `isDialogStatic` picks (those that show a text, not an icon) and
    /// the IP address controls answer with this interface; once per program, before any of them
    /// is asked for.
    static void Install(StaticTest isDialogStatic);

    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    // The text is read only: no caret, no selection.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

  private:
    std::function<QString()> value_;
};
