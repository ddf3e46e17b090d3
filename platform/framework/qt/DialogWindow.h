#pragma once
// The Qt window of a CDialog: its controls made from the template, and the keyboard, mouse and
// timer handling of Windows' dialog manager.

#include <QDialog>
#include <map>
#include <set>
#include <vector>

#include "DialogEvents.h"
#include "DialogTemplate.h"
#include "Metrics.h"

class CMenu;

class DialogWindow : public QDialog {
  public:
    /// The window passes what happens in it to `events`; `systemMenu` is the menu it shows as
    /// the system menu. Both must outlive it.
    DialogWindow(DialogEvents& events, const DialogTemplate& dialogTemplate,
                 const CMenu& systemMenu, QWidget* parent);
    ~DialogWindow() override;

    /// The widget of each template item, in template order.
    struct Control {
        const DialogItem* item;
        QWidget* widget;
    };
    const std::vector<Control>& Controls() const { return controls_; }
    /// The template id of the control that is or holds `widget`; IDC_STATIC for none.
    int IdOf(const QWidget* widget) const;

    /// Names every control for screen readers; `valueIds` are the statics that show a value.
    void NameControls(const std::set<int>& valueIds);
    void ApplyStyle(DWORD style);
    /// The control Enter runs when the focus is on no push button; a push button of that id is
    /// drawn as the default one.
    void SetDefaultButton(int id);
    void FocusFirstTabStop();
    void ShowSystemMenu(const QPoint& globalPos);

    void StartTimer(UINT_PTR id, UINT elapseMs);
    bool StopTimer(UINT_PTR id);
    bool TimerRunning(UINT_PTR id) const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    QWidget* MakeControl(const DialogItem& item);
    /// The index in controls_ of the control that holds the focus, or -1.
    int FocusedControl() const;
    void RunDefaultButton();

    DialogEvents& events_;
    const DialogTemplate& template_;
    const CMenu& systemMenu_;
    int defaultId_ = IDOK;
    DialogBaseUnits baseUnits_;
    std::vector<Control> controls_;
    std::map<UINT_PTR, int> timers_;  // dialog timer id -> Qt timer id
};
