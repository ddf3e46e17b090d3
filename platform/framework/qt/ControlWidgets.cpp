/*
 * Implements the widgets behind a dialog's clickable statics, list boxes, progress bars and IP
 * address controls. Labels and list boxes report user actions through a callback given at
 * construction. A list box keeps its lines in the view and, while redraw is off, in a held list;
 * its delegate remembers the widest line for scrolling. A progress bar holds its own range and
 * position and hands them to Qt after each change. An address control joins four line edits, whose
 * keys and focus losses pass through one event filter.
 */
#include "ControlWidgets.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

#include "AddressEntry.h"
#include "Metrics.h"
#include "Text.h"

NotifyingLabel::NotifyingLabel(QWidget* parent, Notify notify)
    : QLabel(parent), notify_(std::move(notify)) {}

void NotifyingLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        notify_(STN_CLICKED);
    }
    QLabel::mousePressEvent(event);
}

/// Draws each line as one line: a unit's control characters as visible symbols (its text stays
/// the bytes it sent). With lines of one height the view asks for the size of one line only; it
/// gets that of the widest, so that the list scrolls as far as it would with every line's own
/// size.
class ListBoxWidget::LineDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale& /*locale*/) const override {
        return WithVisibleControls(value.toString());
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QModelIndex widest = widestRow >= 0 ? index.siblingAtRow(widestRow) : index;
        // The widest line may still be held back and have no row in the view; siblingAtRow then
        // gives an invalid index, and the line asked for is measured instead.
        return QStyledItemDelegate::sizeHint(option, widest.isValid() ? widest : index);
    }

    // Counts held lines too, as AddLine does; -1 while no line is recorded.
    int widestRow = -1;
    // Starts below zero so that the first line is recorded even when its width is 0.
    int widestWidth = -1;
};

// Two sets of text extents are kept: measuring_ answers TextExtent, while drawing_, made from the
// widget's own font, finds the widest line.
ListBoxWidget::ListBoxWidget(QWidget* parent, Notify notify, bool notifyDoubleClicks)
    : QListWidget(parent),
      notify_(std::move(notify)),
      notifyDoubleClicks_(notifyDoubleClicks),
      measuring_(MeasuringFont(font())),
      drawing_(font()),
      delegate_(new LineDelegate(this)) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows must stay in the order of adding, since the row AddLine returns and the delegate's
    // widestRow both depend on it.
    setSortingEnabled(false);
    setUniformItemSizes(true);
    setItemDelegate(delegate_);
}

int ListBoxWidget::TextExtent(std::string_view text) const {
    return measuring_.Width(text);
}

int ListBoxWidget::AddLine(std::string_view text) {
    // Taken before the line is added, so it is the new line's own row: with 10 lines in the view
    // and 2 held it is 12, where InsertHeldLines will put it.
    const int row = LineCount();
    NoteWidth(text, row);
    if (redraw_) {
        addItem(ToQString(text));
    } else {
        held_.append(ToQString(text));
    }
    return row;
}

int ListBoxWidget::LineCount() const {
    return count() + static_cast<int>(held_.size());
}

void ListBoxWidget::RemoveAllLines() {
    held_.clear();
    // A row kept from the old lines would give the new ones a wrong width to scroll to.
    delegate_->widestRow = -1;
    delegate_->widestWidth = -1;
    clear();
}

void ListBoxWidget::SetRedraw(bool redraw) {
    redraw_ = redraw;
    if (redraw) {
        // The held lines go in while updates are still off, so the view paints once, with all of
        // them.
        InsertHeldLines();
    }
    setUpdatesEnabled(redraw);
}

void ListBoxWidget::InsertHeldLines() {
    if (!held_.isEmpty()) {
        // Inserted behind the lines already in the view, in the order held, so each lands on the
        // row AddLine returned for it.
        insertItems(count(), held_);
        held_.clear();
    }
}

void ListBoxWidget::NoteWidth(std::string_view text, int row) {
    // Estimated, not laid out: kerning can make a line a pixel or so wider than another whose
    // estimate is the same, and the list then scrolls to within that pixel of the wider one.
    const int width = drawing_.EstimatedWidth(text);
    if (width > delegate_->widestWidth) {
        delegate_->widestWidth = width;
        delegate_->widestRow = row;
    }
}

void ListBoxWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        measuring_ = TextExtents(MeasuringFont(font()));
        drawing_ = TextExtents(font());
        // Widths in the old font say nothing about the new one, so all lines compete again, those
        // in the view first and then the held ones. The row needs no reset: the first line noted
        // overwrites it.
        delegate_->widestWidth = -1;
        for (int row = 0; row < count(); ++row) {
            NoteWidth(ToBytes(item(row)->text()), row);
        }
        for (int i = 0; i < held_.size(); ++i) {
            NoteWidth(ToBytes(held_[i]), count() + i);
        }
    }
    QListWidget::changeEvent(event);
}

void ListBoxWidget::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    // A menu closing hands the focus back without the list having lost it to another control.
    if (event->reason() != Qt::PopupFocusReason) {
        notify_(LBN_SETFOCUS);
    }
}

void ListBoxWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    if (notifyDoubleClicks_ && event->button() == Qt::LeftButton) {
        notify_(LBN_DBLCLK);
    }
}

ProgressBarWidget::ProgressBarWidget(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    Show();
}

void ProgressBarWidget::SetRange(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
    // std::clamp needs an upper bound not below the lower one, so a range given as 5 to 3 is
    // treated as 5 to 5.
    pos_ = std::clamp(pos_, lower_, std::max(lower_, upper_));
    Show();
}

int ProgressBarWidget::SetStep(int step) {
    return std::exchange(step_, step);
}

int ProgressBarWidget::SetPos(int pos) {
    const int previous = pos_;
    pos_ = std::clamp(pos, lower_, std::max(lower_, upper_));
    Show();
    return previous;
}

int ProgressBarWidget::StepIt() {
    const int previous = pos_;
    pos_ += step_;
    // A step past one end wraps to the other and drops the excess: in 0 to 100, a step of 30 from
    // 90 gives 0, and a step of -30 from 10 gives 100.
    if (pos_ > upper_) {
        pos_ = lower_;
    } else if (pos_ < lower_) {
        pos_ = upper_;
    }
    Show();
    return previous;
}

void ProgressBarWidget::Show() {
    // QProgressBar resets itself when its value leaves its range; the position here never does.
    QProgressBar::setRange(lower_, std::max(lower_, upper_));
    // Comes after the range, because QProgressBar ignores a value outside the range it has at that
    // moment.
    setValue(pos_);
}

namespace {

constexpr int MAX_FIELD = 255;

}  // namespace

IpAddressWidget::IpAddressWidget(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);
    // One validator serves all four fields. It limits the digits, not the value: 999 can be typed,
    // and Normalise cuts it to 255.
    auto* validator =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this);
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            auto* dot = new QLabel(QStringLiteral("."), this);
            dot->setTextFormat(Qt::PlainText);
            layout->addWidget(dot);
        }
        auto* field = new QLineEdit(this);
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        field->setMaxLength(3);
        field->setValidator(validator);
        field->setTextMargins(0, 0, 0, 0);
        field->setMinimumWidth(0);
        // Tab does not stop at the single fields, which keeps the control one stop in the dialog's
        // tab order.
        field->setFocusPolicy(Qt::ClickFocus);
        // The fields' own menus would paste past the dotted-address handling.
        field->setContextMenuPolicy(Qt::NoContextMenu);
        field->installEventFilter(this);
        // textEdited is not emitted by setText, so SetAddress and Normalise fill fields without
        // moving the focus.
        connect(field, &QLineEdit::textEdited, this, [this, i] { OnTextEdited(i); });
        layout->addWidget(field, 1);
        fields_[static_cast<std::size_t>(i)] = field;
    }
    // The policy is set before the proxy: afterwards setFocusPolicy would pass it on to the first
    // field and make that a tab stop.
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(fields_[0]);
}

// Returns how many fields hold text, which is the only way to tell a blank field from a typed 0:
// 10, 0, blank, blank gives the bytes 10, 0, 0, 0 and the result 2.
int IpAddressWidget::Address(std::array<BYTE, 4>& fields) const {
    int filled = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const QString text = fields_[i]->text();
        // The field being edited may not be normalised yet: a 9 typed in front of 30 leaves 930,
        // which a bare cast to a byte would turn into 162.
        fields[i] = static_cast<BYTE>(std::min(text.toInt(), MAX_FIELD));
        filled += text.isEmpty() ? 0 : 1;
    }
    return filled;
}

void IpAddressWidget::SetAddress(DWORD address) {
    for (std::size_t i = 0; i < 4; ++i) {
        // The first field is the highest byte: for 0xC0A8010A the shifts 24, 16, 8 and 0 give 192,
        // 168, 1 and 10.
        fields_[i]->setText(QString::number((address >> (24 - 8 * i)) & 0xFF));
    }
}

void IpAddressWidget::Clear() {
    for (QLineEdit* field : fields_) {
        field->clear();
    }
}

QString IpAddressWidget::DottedText() const {
    QStringList fields;
    bool blank = true;
    for (const QLineEdit* field : fields_) {
        fields.append(field->text());
        blank = blank && field->text().isEmpty();
    }
    // Four blank fields give an empty text instead of three dots; a half-filled address keeps its
    // dots, as in "10.0..".
    return blank ? QString() : fields.join(QLatin1Char('.'));
}

void IpAddressWidget::SetAccessibleName(const QString& name) {
    setAccessibleName(name);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        // Each field is a separate line edit to a screen reader, so it carries the control's name
        // and its place in it.
        fields_[i]->setAccessibleName(
            QStringLiteral("%1, field %2 of %3").arg(name).arg(i + 1).arg(fields_.size()));
    }
}

int IpAddressWidget::FieldOf(QObject* object) const {
    const auto found = std::find(fields_.begin(), fields_.end(), object);
    return found == fields_.end() ? -1 : static_cast<int>(found - fields_.begin());
}

// With selectAll the next digit typed replaces the field's old content; otherwise the cursor goes
// behind the last digit, ready to go on editing there.
void IpAddressWidget::EnterField(int field, bool selectAll) {
    QLineEdit* edit = fields_[static_cast<std::size_t>(field)];
    edit->setFocus(Qt::OtherFocusReason);
    if (selectAll) {
        edit->selectAll();
    } else {
        edit->deselect();
        edit->end(false);
    }
}

// Cuts the value to 255 and drops leading zeros, so 300 becomes 255 and 007 becomes 7. A blank
// field stays blank and does not turn into 0.
void IpAddressWidget::Normalise(int field) {
    QLineEdit* edit = fields_[static_cast<std::size_t>(field)];
    if (!edit->text().isEmpty()) {
        edit->setText(QString::number(std::min(edit->text().toInt(), MAX_FIELD)));
    }
}

void IpAddressWidget::OnTextEdited(int field) {
    QLineEdit* edit = fields_[static_cast<std::size_t>(field)];
    // Only a third digit at the end completes a field. A 1 typed in front of 92 also makes three
    // digits, but leaves the cursor at 1, and the user stays in the field.
    if (edit->text().size() == 3 && edit->cursorPosition() == 3) {
        Normalise(field);
        if (field < 3) {
            EnterField(field + 1, true);
        }
    }
}

bool IpAddressWidget::eventFilter(QObject* watched, QEvent* event) {
    const int field = FieldOf(watched);
    if (field < 0) {
        return QFrame::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        // A true result uses the key up, and the line edit never sees it.
        return HandleKey(field, static_cast<QKeyEvent*>(event));
    }
    if (event->type() == QEvent::FocusOut) {
        // Covers every way out of a field, such as Tab, a click elsewhere or EnterField; the line
        // edit still gets the event.
        Normalise(field);
    }
    return false;
}

bool IpAddressWidget::HandleKey(int field, QKeyEvent* key) {
    QLineEdit* edit = fields_[static_cast<std::size_t>(field)];
    if (key->matches(QKeySequence::Paste)) {
        Paste(field);
        return true;
    }
    if (key->text() == QStringLiteral(".")) {
        // Moves on only from a field that holds a digit, so "192.168.1.10" can be typed through.
        if (!edit->text().isEmpty() && field < 3) {
            Normalise(field);
            EnterField(field + 1, true);
        }
        // The dot is used up even when the focus stays, as it is never part of a field's text.
        return true;
    }
    // With a selection neither flag is set, so an arrow key first undoes the selection within the
    // field.
    const bool atStart = edit->cursorPosition() == 0 && !edit->hasSelectedText();
    const bool atEnd = edit->cursorPosition() == edit->text().size() && !edit->hasSelectedText();
    switch (key->key()) {
        case Qt::Key_Backspace:
            if (edit->text().isEmpty() && field > 0) {
                // Only moves back; the last digit of the previous field is left for the next
                // Backspace.
                EnterField(field - 1, false);
                return true;
            }
            return false;
        case Qt::Key_Left:
            if (atStart && field > 0) {
                EnterField(field - 1, false);
                return true;
            }
            return false;
        case Qt::Key_Right:
            if (atEnd && field < 3) {
                EnterField(field + 1, false);
                // EnterField leaves the cursor at the end; coming from the left it belongs at the
                // start, so that Right passes each digit in turn.
                fields_[static_cast<std::size_t>(field) + 1]->home(false);
                return true;
            }
            return false;
        default:
            return false;
    }
}

void IpAddressWidget::Paste(int field) {
    const QString text = QApplication::clipboard()->text();
    // Only a complete address is spread over all four fields, whichever of them has the focus; any
    // other text goes to the focused field alone.
    if (const auto entry = quernet::ParseAddressEntry(ToBytes(text.trimmed()));
        entry && entry->filled == quernet::ADDRESS_FIELDS) {
        for (std::size_t i = 0; i < 4; ++i) {
            fields_[i]->setText(QString::number(entry->field[i]));
            Normalise(static_cast<int>(i));
        }
        EnterField(3, false);
        return;
    }
    // The field's validator refuses anything but digits; a third digit moves on as if typed.
    fields_[static_cast<std::size_t>(field)]->insert(text.trimmed());
}
