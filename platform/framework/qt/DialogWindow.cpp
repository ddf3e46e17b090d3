/*
 * Builds a fixed-size window of Qt widgets from a dialog template and turns what the user does
 * there into calls on events_. The constructor settles the font, then the base units, then makes
 * the controls; controls_ keeps them in template order, which naming and tab movement rely on.
 * Clicks, Enter, Escape, closing, system menu choices and timers are passed on as commands, so the
 * window does not close itself in answer to them. The destructor deletes the controls before it
 * reports the window as destroyed.
 */
#include "DialogWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTimerEvent>
#include <algorithm>

#include "AccessibleNames.h"
#include "AccessibleText.h"
#include "ControlWidgets.h"
#include "Icons.h"
#include "Menu.h"
#include "Text.h"

DialogWindow::DialogWindow(DialogEvents& events, const DialogTemplate& dialogTemplate,
                           const CMenu& systemMenu, QWidget* parent)
    : QDialog(parent), events_(events), template_(dialogTemplate), systemMenu_(systemMenu) {
    // Only the statics of these windows, never the labels of others (a message box's text).
    static const bool accessibleTextInstalled =
        (AccessibleText::Install([](const QLabel& label) {
             return dynamic_cast<const DialogWindow*>(label.parentWidget()) != nullptr;
         }),
         true);
    // The variable exists so that its initialiser runs once, when the first dialog is made; the
    // cast keeps the compiler from reporting it as unused.
    static_cast<void>(accessibleTextInstalled);
    setFont(DialogFont());
    // Measures the font set just above, so the two steps cannot change places; the client size and
    // all item rectangles are then scaled by the same units.
    baseUnits_ = BaseUnitsFor(dialogTemplate, font());
    setWindowTitle(ToQString(dialogTemplate.caption));
    RECT client{0, 0, dialogTemplate.cx, dialogTemplate.cy};
    MapDialogUnits(client, baseUnits_);
    setFixedSize(client.right, client.bottom);
    for (const DialogItem& item : dialogTemplate.items) {
        // The entry points into the template's own item list, so that list must neither move nor
        // change while the window exists.
        controls_.push_back({&item, MakeControl(item)});
    }
    new QShortcut(QKeySequence(Qt::Key_F1), this,
                  [this] { events_.DispatchHelp(IdOf(focusWidget())); });
    new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this,
                  [this] { ShowSystemMenu(mapToGlobal(QPoint(0, 0))); });
    new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this,
                  [this] { events_.DispatchSysCommand(SC_CLOSE); });
}

DialogWindow::~DialogWindow() {
    // The controls go first, while their last notifications can still reach a whole dialog.
    for (const Control& control : controls_) {
        delete control.widget;
    }
    // Emptied before the last event goes out, so that a lookup made from there finds no control
    // instead of a deleted widget.
    controls_.clear();
    events_.WindowDestroyed();
}

// Makes the widget for the item's kind as a child of the window, then applies the place, focus and
// state settings common to all kinds. A new ControlKind needs a case in the switch, because the
// widget starts as null and is used right after it.
QWidget* DialogWindow::MakeControl(const DialogItem& item) {
    // Holds a copy of the id, and the button handlers copy this function in turn, so later
    // notifications do not depend on the item reference.
    const Notify notify = [this, id = item.id](Notification code) {
        events_.DispatchCommand(id, code);
    };
    QWidget* widget = nullptr;
    switch (item.kind) {
        case ControlKind::GroupBox: {
            auto* box = new QGroupBox(ToQString(item.text), this);
            // Like Windows' group boxes, transparent to the mouse.
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            widget = box;
            break;
        }
        case ControlKind::PushButton: {
            auto* button = new QPushButton(ToQString(item.text), this);
            // The dialog keeps the default button itself (CDialog::SetDefID).
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, this, [notify] { notify(BN_CLICKED); });
            widget = button;
            break;
        }
        case ControlKind::CheckBox: {
            auto* box = new QCheckBox(ToQString(item.text), this);
            // Uses clicked rather than toggled: setting the check mark from code then sends no
            // notification.
            connect(box, &QCheckBox::clicked, this, [notify] { notify(BN_CLICKED); });
            widget = box;
            break;
        }
        case ControlKind::Static: {
            QLabel* label =
                (item.style & SS_NOTIFY) ? new NotifyingLabel(this, notify) : new QLabel(this);
            // Without this QLabel guesses the format, and a text that looks like markup would be
            // shown as rich text.
            label->setTextFormat(Qt::PlainText);
            label->setText(ToQString(item.text));
            label->setWordWrap(true);
            label->setAlignment(((item.style & SS_RIGHT) ? Qt::AlignRight : Qt::AlignLeft) |
                                Qt::AlignTop);
            // A click on such a label goes to the window beneath it, and childAt() passes over it,
            // so a right click there opens the system menu as on bare background.
            if (!(item.style & SS_NOTIFY)) {
                label->setAttribute(Qt::WA_TransparentForMouseEvents);
            }
            widget = label;
            break;
        }
        case ControlKind::Icon: {
            auto* label = new QLabel(this);
            if (const HICON icon = LoadIcon(item.icon)) {
                label->setPixmap(IconPixmap(icon->image32));
            }
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            widget = label;
            break;
        }
        case ControlKind::ListBox: {
            auto* list = new ListBoxWidget(this, notify, (item.style & LBS_NOTIFY) != 0);
            list->setVerticalScrollBarPolicy((item.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                                       : Qt::ScrollBarAlwaysOff);
            list->setHorizontalScrollBarPolicy((item.style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                                         : Qt::ScrollBarAlwaysOff);
            if (!(item.style & WS_BORDER)) {
                list->setFrameShape(QFrame::NoFrame);
            }
            widget = list;
            break;
        }
        case ControlKind::IpAddress:
            widget = new IpAddressWidget(this);
            break;
        case ControlKind::Progress:
            widget = new ProgressBarWidget(this);
            break;
    }
    const RECT rect = ItemRect(item, baseUnits_);
    // The size is the difference of the scaled edges, not the scaled size, so items that touch in
    // the template still touch on screen. With 6 pixels per base unit, x = 7 and cx = 7 give edges
    // 11 and 21, so a width of 10, where scaling cx alone would give 11.
    widget->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (item.kind == ControlKind::Icon) {
        // Icons keep the pixel size of their image whatever size the template gives; only their
        // position is scaled.
        widget->resize(32, 32);
    }
    if (item.kind == ControlKind::GroupBox || item.kind == ControlKind::Static ||
        item.kind == ControlKind::Icon || item.kind == ControlKind::Progress) {
        widget->setFocusPolicy(Qt::NoFocus);
    }
    widget->setEnabled(!(item.style & WS_DISABLED));
    if (item.style & WS_HIDDEN) {
        widget->hide();
    }
    return widget;
}

// The focus may be in an inner widget, such as one field of an address control, so ancestors count
// as a match too. A null widget, as when nothing has the focus, gives IDC_STATIC.
int DialogWindow::IdOf(const QWidget* widget) const {
    for (const Control& control : controls_) {
        if (widget && (control.widget == widget || control.widget->isAncestorOf(widget))) {
            return control.item->id;
        }
    }
    return IDC_STATIC;
}

void DialogWindow::NameControls(const std::set<int>& valueIds) {
    // Matched to the controls by index, so there must be one name for each template item, in
    // template order.
    const std::vector<std::string> names = AccessibleNames(template_, valueIds);
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const QString name = ToQString(names[i]);
        // The address control names its inner fields as well, which QWidget's own
        // setAccessibleName would not do.
        if (auto* address = dynamic_cast<IpAddressWidget*>(controls_[i].widget)) {
            address->SetAccessibleName(name);
        } else {
            controls_[i].widget->setAccessibleName(name);
        }
    }
}

void DialogWindow::ApplyStyle(DWORD style) {
    // The flags are built afresh rather than added to the present ones, so a button whose style
    // bit has gone disappears.
    Qt::WindowFlags flags = (parentWidget() ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint |
                            Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    if (style & WS_MAXIMIZEBOX) {
        flags |= Qt::WindowMaximizeButtonHint;
    }
    // Read before the flags are set, because setWindowFlags() hides the window; one that was on
    // screen has to be shown again.
    const bool visible = isVisible();
    setWindowFlags(flags);
    if (visible) {
        show();
    }
}

void DialogWindow::SetDefaultButton(int id) {
    // Enter goes by this id, and the buttons' default state below follows it. The id is kept even
    // if no push button has it.
    defaultId_ = id;
    for (const Control& control : controls_) {
        if (auto* button = qobject_cast<QPushButton*>(control.widget)) {
            button->setDefault(control.item->id == id);
        }
    }
}

void DialogWindow::FocusFirstTabStop() {
    for (const Control& control : controls_) {
        // Asks isHidden(), not isVisible(): before the dialog is shown no child is visible yet,
        // but only those hidden on purpose are hidden.
        if ((control.item->style & WS_TABSTOP) && !control.widget->isHidden() &&
            control.widget->isEnabled()) {
            control.widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

int DialogWindow::FocusedControl() const {
    const QWidget* focused = focusWidget();
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const QWidget* widget = controls_[i].widget;
        // A control made of several widgets counts as one position, so Tab from an inner field
        // leaves the whole control.
        if (focused && (widget == focused || widget->isAncestorOf(focused))) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool DialogWindow::focusNextPrevChild(bool next) {
    // Template order, tab stops only, hidden and disabled controls skipped.
    const int count = static_cast<int>(controls_.size());
    const int start = FocusedControl();
    for (int step = 1; step <= count; ++step) {
        // Without a focused control the search starts just outside the list: at -1 going forward,
        // so index 0 is tried first, or at count going back, so the last one is.
        const int origin = start < 0 ? (next ? -1 : count) : start;
        // The remainder of a negative number is negative in C++, hence the added count: with 5
        // controls, one step back from 0 gives -1, then 4. The last step returns to the start, so
        // a lone tab stop keeps the focus.
        const int i = ((origin + (next ? step : -step)) % count + count) % count;
        const Control& control = controls_[static_cast<std::size_t>(i)];
        if ((control.item->style & WS_TABSTOP) && !control.widget->isHidden() &&
            control.widget->isEnabled()) {
            control.widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A focused push button takes Enter even when another button is the default; from
            // other controls it goes to the default one.
            if (qobject_cast<QPushButton*>(focusWidget())) {
                events_.DispatchCommand(IdOf(focusWidget()), BN_CLICKED);
            } else {
                RunDefaultButton();
            }
            break;
        case Qt::Key_Escape:
            // Sent without looking for a control, so Escape works in a template that has no cancel
            // button.
            events_.DispatchCommand(IDCANCEL, BN_CLICKED);
            break;
        default:
            // Past QDialog, whose own Enter and Escape handling is replaced above.
            QWidget::keyPressEvent(event);  // NOLINT(bugprone-parent-virtual-call)
    }
}

// Sends the default command unless a control with that id exists and is disabled. With no such
// control it is still sent, so Enter reaches a dialog without an OK button as IDOK.
void DialogWindow::RunDefaultButton() {
    const auto control = std::find_if(controls_.begin(), controls_.end(), [this](const Control& c) {
        return c.item->id == defaultId_ && c.item->id != IDC_STATIC;
    });
    // Hidden does not matter; disabled does.
    if (control == controls_.end() || control->widget->isEnabled()) {
        events_.DispatchCommand(defaultId_, BN_CLICKED);
    }
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    // The close box and the window manager's close are the system command; the dialog decides.
    event->ignore();
    events_.DispatchSysCommand(SC_CLOSE);
}

void DialogWindow::contextMenuEvent(QContextMenuEvent* event) {
    // A right click that a control leaves unhandled is passed up to here too; the check keeps the
    // system menu to the bare parts of the window.
    if (childAt(event->pos()) == nullptr) {
        ShowSystemMenu(event->globalPos());
    }
}

void DialogWindow::ShowSystemMenu(const QPoint& globalPos) {
    // popup() returns at once, so the menu lives on the heap and deletes itself when it closes.
    // Its items are read from systemMenu_ at each opening, so changes to that show next time.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const CMenu& items = systemMenu_;
    for (int pos = 0; pos < items.GetMenuItemCount(); ++pos) {
        if (items.IsSeparator(pos)) {
            menu->addSeparator();
            continue;
        }
        const UINT id = items.GetMenuItemID(pos);
        QAction* action = menu->addAction(ToQString(items.GetMenuString(pos)));
        // The command arrives once the menu has gone, as Windows posts it.
        connect(action, &QAction::triggered, this, [this, id] {
            // The call is queued on the dialog, not the menu, so it outlives the menu and is
            // dropped if the dialog is deleted first.
            QMetaObject::invokeMethod(
                this, [this, id] { events_.DispatchSysCommand(id); }, Qt::QueuedConnection);
        });
    }
    menu->popup(globalPos);
}

void DialogWindow::StartTimer(UINT_PTR id, UINT elapseMs) {
    // Starting a running timer restarts it with the new interval. Without this the old Qt timer
    // would go on firing with no entry left to stop it by.
    StopTimer(id);
    timers_[id] = startTimer(static_cast<int>(elapseMs));
}

bool DialogWindow::StopTimer(UINT_PTR id) {
    const auto found = timers_.find(id);
    if (found == timers_.end()) {
        return false;
    }
    killTimer(found->second);
    timers_.erase(found);
    return true;
}

bool DialogWindow::TimerRunning(UINT_PTR id) const {
    return timers_.contains(id);
}

void DialogWindow::timerEvent(QTimerEvent* event) {
    for (const auto& [id, qtId] : timers_) {
        if (qtId == event->timerId()) {
            // The handler may stop or restart this very timer, which erases the entry the loop
            // stands on, so the function must return without touching the map again.
            events_.DispatchTimer(id);
            return;
        }
    }
    QDialog::timerEvent(event);
}
