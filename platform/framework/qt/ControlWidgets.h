#pragma once
// The Qt widgets behind the controls of a dialog template.

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <array>
#include <functional>
#include <string_view>

#include "Notification.h"
#include "TextExtents.h"
#include "WinTypes.h"

class QLineEdit;

/// Sends one of the control's notifications to its dialog.
using Notify = std::function<void(Notification)>;

/// A static text that reports a left click (SS_NOTIFY).
class NotifyingLabel : public QLabel {
  public:
    NotifyingLabel(QWidget* parent, Notify notify);

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    Notify notify_;
};

/// A single-selection list box that reports getting the focus and, optionally, double clicks.
/// Its lines are one height, as the platform's are, so that thousands of lines need no layout
/// each. A line is drawn and measured with its control characters as visible symbols; its text
/// reads back as the bytes that were added.
class ListBoxWidget : public QListWidget {
  public:
    ListBoxWidget(QWidget* parent, Notify notify, bool notifyDoubleClicks);

    /// Width of an 8-bit text in the measuring font.
    int TextExtent(std::string_view text) const;

    /// Appends a line of 8-bit text; returns its index.
    int AddLine(std::string_view text);
    /// Lines in the list, held ones included.
    int LineCount() const;
    void RemoveAllLines();
    /// With redraw off the list is not painted, and lines added meanwhile are held and go in
    /// together when it is turned on again (or when a line is looked at or selected).
    void SetRedraw(bool redraw);
    void InsertHeldLines();

  protected:
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    class LineDelegate;

    /// Remembers the line if it is wider than every other: the list scrolls as far as that one.
    void NoteWidth(std::string_view text, int row);

    Notify notify_;
    bool notifyDoubleClicks_;
    // Made once per font: a list fill measures every row many times.
    TextExtents measuring_;
    TextExtents drawing_;
    LineDelegate* delegate_;
    QStringList held_;
    bool redraw_ = true;
};

/// A progress bar with the range, step and wrap-around of Windows' progress bars.
class ProgressBarWidget : public QProgressBar {
  public:
    explicit ProgressBarWidget(QWidget* parent);

    void SetRange(int lower, int upper);
    int Lower() const { return lower_; }
    int Upper() const { return upper_; }
    int SetStep(int step);
    int SetPos(int pos);
    int Pos() const { return pos_; }
    int StepIt();

  private:
    void Show();

    int lower_ = 0;
    int upper_ = 100;
    int step_ = 10;
    int pos_ = 0;
};

/// Four fields of 0 to 255 with dots between them; one stop in the tab order.
class IpAddressWidget : public QFrame {
  public:
    explicit IpAddressWidget(QWidget* parent);

    /// Returns how many fields are not blank; blank ones read as 0.
    int Address(std::array<BYTE, 4>& fields) const;
    void SetAddress(DWORD address);
    void Clear();
    /// The four fields joined by dots as shown ("192.168.1.10"); empty while all are blank.
    QString DottedText() const;
    /// Names the control for screen readers, and each field after it ("IP Address, field 1 of 4").
    void SetAccessibleName(const QString& name);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int FieldOf(QObject* object) const;
    /// Moves the focus into a field, its whole text selected or the cursor at its end.
    void EnterField(int field, bool selectAll);
    /// Over 255 becomes 255; leading zeros go.
    void Normalise(int field);
    void OnTextEdited(int field);
    bool HandleKey(int field, QKeyEvent* key);
    /// A dotted address fills all four fields; anything else goes into the field as typed.
    void Paste(int field);

    std::array<QLineEdit*, 4> fields_{};
};
