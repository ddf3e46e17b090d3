#pragma once
// The Qt window of a CDialog: its controls made from the template, and the keyboard, mouse and
// timer handling of Windows' dialog manager.

#include <QDialog>
#include <map>
#include <set>
#include <vector>

#include "Dialog.h"
#include "Metrics.h"

class DialogWindow : public QDialog {
  public:
    DialogWindow(CDialog& owner, const DialogTemplate& dialogTemplate, QWidget* parent);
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
    void ShowDefaultButton(int id);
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

    CDialog& owner_;
    const DialogTemplate& template_;
    DialogBaseUnits baseUnits_;
    std::vector<Control> controls_;
    std::map<UINT_PTR, int> timers_;  // dialog timer id -> Qt timer id
};
