/*
 * Runs a dialog's life around a DialogWindow: MakeWindow builds it and its control objects,
 * OnInitDialog fills them, and DoModal or Create shows it. Events from the window come back
 * through the Dispatch methods, which search the message map and run the handler they find in
 * RunHandler, or else fall back to the default behaviour. EndDialog records the result, which
 * DoModal reads once its loop has ended. However the window goes, WindowDestroyed clears the
 * pointers into it.
 */
#include "Dialog.h"

#include <QPointer>
#include <QScopeGuard>
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "Controls.h"
#include "DialogTemplate.h"
#include "MessageBox.h"
#include "WinApp.h"
#include "qt/DialogWindow.h"
#include "qt/Icons.h"

namespace {

// The object's class decides what GetDlgItem can be cast to and what DDX_Control accepts, so a
// kind with its own class needs a case here; the others share plain CWnd.
std::unique_ptr<CWnd> MakeControlObject(ControlKind kind) {
    switch (kind) {
        case ControlKind::PushButton:
        case ControlKind::CheckBox:
            return std::make_unique<CButton>();
        case ControlKind::ListBox:
            return std::make_unique<CListBox>();
        case ControlKind::Progress:
            return std::make_unique<CProgressCtrl>();
        case ControlKind::IpAddress:
            return std::make_unique<CIPAddressCtrl>();
        default:
            return std::make_unique<CWnd>();
    }
}

int InitialDefId(const DialogTemplate& dialogTemplate) {
    const auto& items = dialogTemplate.items;
    const auto found = std::find_if(items.begin(), items.end(), [](const DialogItem& item) {
        return item.kind == ControlKind::PushButton && (item.style & BS_DEFPUSHBUTTON);
    });
    return found == items.end() ? IDOK : found->id;
}

// What the framework shows when a handler fails instead of finishing.
void ReportHandlerFailure(const std::exception& failure) {
    const bool badArgument = dynamic_cast<const std::invalid_argument*>(&failure) != nullptr;
    ShowFailureBox(badArgument ? IMPROPER_ARGUMENT : failure.what());
}

// A dialog belongs to a window, never to a control: to the window the control lies in.
HWND TopLevelOf(const CWnd* wnd) {
    HWND hWnd = wnd ? wnd->GetSafeHwnd() : nullptr;
    return hWnd ? hWnd->window() : nullptr;
}

}  // namespace

CDialog::CDialog(const DialogTemplate& dialogTemplate, CWnd* pParentWnd)
    : m_template(dialogTemplate),
      m_pParentWnd(pParentWnd),
      m_defId(InitialDefId(dialogTemplate)),
      m_style(dialogTemplate.style) {}

CDialog::~CDialog() {
    // A derived dialog's attached control objects are gone by now: nothing to detach.
    m_attached.clear();
    // The window goes while the other members still exist. Left to the destructor of m_window it
    // would go after m_controls and m_attached, which are declared later and which WindowDestroyed
    // uses.
    DestroyWindow();
}

// Result, default id, style and system menu start afresh from the template, so one dialog object
// can be run again and changes made during an earlier run do not carry over.
void CDialog::MakeWindow(HWND owner) {
    m_endResult.reset();
    m_defId = InitialDefId(m_template);
    m_style = m_template.style;
    m_systemMenu = CMenu();
    m_systemMenu.AppendMenu(MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    // DialogEvents is a private base, so the conversion has to happen here inside the class;
    // make_unique could not do it.
    DialogEvents& events = *this;
    m_window = std::make_unique<DialogWindow>(events, m_template, m_systemMenu, owner);
    m_hWnd = m_window.get();
    for (const DialogWindow::Control& control : m_window->Controls()) {
        // Statics with the shared id IDC_STATIC get no object: they would replace one another in
        // the map, which holds one object per id.
        if (control.item->id != IDC_STATIC) {
            auto object = MakeControlObject(control.item->kind);
            object->Attach(control.widget);
            m_controls[control.item->id] = std::move(object);
        }
    }
    m_window->SetDefaultButton(m_defId);
    m_window->ApplyStyle(m_style);
    m_makingWindow = true;
    // The controls are in m_controls by now, so the first data exchange can find them.
    const BOOL focusFirst = OnInitDialog();
    m_makingWindow = false;
    // OnInitDialog may have destroyed the window.
    if (m_window) {
        m_window->NameControls(m_valueIds);
        if (focusFirst) {
            m_window->FocusFirstTabStop();
        }
    }
}

INT_PTR CDialog::DoModal() {
    if (m_window) {
        return -1;
    }
    // Without a parent Windows gives a modal dialog to the application's main window.
    const CWinApp* app = AfxGetApp();
    // A dialog that is itself the main window must not become its own owner.
    const CWnd* mainWnd = app && app->m_pMainWnd != this ? app->m_pMainWnd : nullptr;
    // The QPointer turns null if the owner is deleted while the dialog runs, which the check after
    // the loop relies on.
    const QPointer<QWidget> owner = TopLevelOf(m_pParentWnd ? m_pParentWnd : mainWnd);
    MakeWindow(owner);
    // EndDialog called from OnInitDialog has already set the result; the dialog is then never
    // shown.
    if (!m_endResult) {
        if (owner) {
            m_window->setWindowModality(Qt::WindowModal);
        }
        m_window->exec();
    }
    // A loop that ended without EndDialog counts as cancelled.
    const INT_PTR result = m_endResult.value_or(IDCANCEL);
    DestroyWindow();
    if (owner) {
        // Active again, the owner gives the focus back to the control that had it.
        owner->activateWindow();
    }
    return result;
}

BOOL CDialog::Create() {
    if (m_window) {
        return FALSE;
    }
    // Unlike DoModal, this does not fall back to the application's main window as owner.
    MakeWindow(TopLevelOf(m_pParentWnd));
    if (!m_endResult) {
        m_window->show();
        m_window->activateWindow();
    }
    return TRUE;
}

void CDialog::DestroyWindow() {
    // reset() empties the pointer before it deletes the window, so the release() in
    // WindowDestroyed finds nothing and the window is not deleted twice.
    m_window.reset();
}

void CDialog::WindowDestroyed() {
    // Qt may delete the window with its parent: then it is no longer ours to delete.
    static_cast<void>(m_window.release());
    // Attached objects belong to the derived dialog and may outlive the window. Detached, they
    // hold no dangling pointer, and DDX_Control can attach them again to the next window.
    for (CWnd* control : m_attached) {
        control->Detach();
    }
    m_attached.clear();
    m_controls.clear();
    m_hWnd = nullptr;
}

void CDialog::EndDialog(int nResult) {
    // Stored before done() ends the modal loop, so that DoModal finds it.
    m_endResult = nResult;
    if (m_window) {
        m_window->done(nResult);
    }
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    if (!m_window) {
        return FALSE;
    }
    CDataExchange exchange(*this, bSaveAndValidate);
    DoDataExchange(&exchange);
    return TRUE;
}

CWnd* CDialog::GetDlgItem(int nID) const {
    const auto found = m_controls.find(nID);
    return found == m_controls.end() ? nullptr : found->second.get();
}

void CDialog::SetDefID(int nID) {
    m_defId = nID;
    if (m_window) {
        m_window->SetDefaultButton(nID);
    }
}

BOOL CDialog::ModifyStyle(DWORD dwRemove, DWORD dwAdd) {
    // A bit named in both arguments ends up set, since adding comes last.
    const DWORD style = (m_style & ~dwRemove) | dwAdd;
    if (style == m_style) {
        return FALSE;
    }
    m_style = style;
    if (m_window) {
        m_window->ApplyStyle(m_style);
    }
    return TRUE;
}

void CDialog::SetIcon(HICON hIcon, BOOL bBigIcon) {
    (bBigIcon ? m_bigIcon : m_smallIcon) = hIcon;
    if (m_window) {
        m_window->setWindowIcon(MakeWindowIcon(m_bigIcon, m_smallIcon));
    }
}

CMenu* CDialog::GetSystemMenu(BOOL /*bRevert*/) {
    return m_window ? &m_systemMenu : nullptr;
}

UINT_PTR CDialog::SetTimer(UINT_PTR nIDEvent, UINT nElapse) {
    if (!m_window) {
        return 0;
    }
    m_window->StartTimer(nIDEvent, nElapse);
    return nIDEvent;
}

BOOL CDialog::KillTimer(UINT_PTR nIDEvent) {
    return m_window && m_window->StopTimer(nIDEvent);
}

bool CDialog::IsTimerRunning(UINT_PTR nIDEvent) const {
    return m_window && m_window->TimerRunning(nIDEvent);
}

bool CDialog::DeliverTimerTick(UINT_PTR nIDEvent) {
    // A tick for a timer that has been stopped is dropped, so handlers see only running timers.
    if (!IsTimerRunning(nIDEvent)) {
        return false;
    }
    DispatchTimer(nIDEvent);
    return true;
}

void CDialog::Default() {
    // Outside a handler the pointer is null and the call does nothing.
    if (m_defaultProcessing) {
        (*m_defaultProcessing)();
    }
}

void CDialog::MapDialogRect(RECT* rect) const {
    MapDialogUnits(*rect, BaseUnitsFor(m_template, DialogFont()));
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange* /*pDX*/) {}

const MessageMap& CDialog::GetMessageMap() const {
    static const MessageMap none;
    return none;
}

void CDialog::OnOK() {
    // Without a window UpdateData returns FALSE, and the dialog is not ended.
    if (UpdateData(TRUE)) {
        EndDialog(IDOK);
    }
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

// m_defaultProcessing points to the caller's std::function, a temporary that lives until this call
// returns; the guard puts the outer pointer back before then.
template <class Handler>
void CDialog::RunHandler(Handler&& handler, const std::function<void()>& processing) {
    // A handler may run another (a timer tick delivered inside it): each has its own Default(),
    // and the outer one's comes back however the inner one ends, also by a failure that is no
    // std::exception and so passes on to the caller.
    const auto restore =
        qScopeGuard([this, outer = std::exchange(m_defaultProcessing, &processing)] {
            m_defaultProcessing = outer;
        });
    try {
        handler();
    } catch (const std::exception& failure) {
        ReportHandlerFailure(failure);
    }
}

void CDialog::DispatchCommand(int nID, Notification code) {
    // The first entry that matches both id and code wins; later ones are not tried.
    for (const MessageMapEntry& entry : GetMessageMap()) {
        const auto* command = std::get_if<MessageMapEntry::Command>(&entry.Target());
        if (command && command->code == code && command->id == nID) {
            RunHandler([&] { (this->*command->handler)(); }, [] {});
            return;
        }
    }
    // Other notifications have no default. The default also goes through RunHandler, so an
    // exception from OnOK or OnCancel is reported like one from a mapped handler.
    if (code == BN_CLICKED) {
        RunHandler([&] { DefaultCommand(nID); }, [] {});
    }
}

void CDialog::DefaultCommand(int nID) {
    if (nID == IDOK) {
        OnOK();
    } else if (nID == IDCANCEL) {
        OnCancel();
    }
}

void CDialog::DispatchSysCommand(UINT nID) {
    // The first system command handler gets all ids, including close and minimise. It has to call
    // Default() for those it does not treat itself, or they have no effect.
    for (const MessageMapEntry& entry : GetMessageMap()) {
        if (const auto* handler =
                std::get_if<MessageMapEntry::SysCommandHandler>(&entry.Target())) {
            // None of the commands here carries a parameter (no mouse position).
            RunHandler([&] { (this->*(*handler))(nID, 0); },
                       [this, nID] { DefaultSysCommand(nID); });
            return;
        }
    }
    DefaultSysCommand(nID);
}

void CDialog::DefaultSysCommand(UINT nID) {
    if (!m_window) {
        return;
    }
    // The low four bits are masked off before comparing, as Windows reserves them: 0xF063 is
    // treated as SC_CLOSE, 0xF060.
    switch (nID & 0xFFF0) {
        case SC_MINIMIZE:
            m_window->showMinimized();
            break;
        case SC_RESTORE:
            m_window->showNormal();
            break;
        case SC_CLOSE: {
            // As Windows closes a dialog: the cancel command, unless its button is disabled.
            const CWnd* cancel = GetDlgItem(IDCANCEL);
            if (!cancel || cancel->IsWindowEnabled()) {
                // Sent as a click, so a mapped IDCANCEL handler or an overridden OnCancel also
                // sees a close from the menu. A dialog without a cancel button can be closed too.
                DispatchCommand(IDCANCEL, BN_CLICKED);
            }
            break;
        }
        default:
            break;
    }
}

void CDialog::DispatchTimer(UINT_PTR nIDEvent) {
    // One handler serves all timers of the dialog and tells them apart by the id; without one the
    // tick is ignored.
    for (const MessageMapEntry& entry : GetMessageMap()) {
        if (const auto* handler = std::get_if<MessageMapEntry::TimerHandler>(&entry.Target())) {
            RunHandler([&] { (this->*(*handler))(nIDEvent); }, [] {});
            return;
        }
    }
}

void CDialog::DispatchHelp(int focusedId) {
    for (const MessageMapEntry& entry : GetMessageMap()) {
        if (const auto* handler = std::get_if<MessageMapEntry::HelpHandler>(&entry.Target())) {
            // The structure lives only for this call, so a handler must not keep its address.
            HELPINFO info{focusedId};
            RunHandler([&] { (this->*(*handler))(&info); }, [] {});
            return;
        }
    }
}

void CDialog::ControlAttached(CWnd& control) {
    // Remembered so that WindowDestroyed can detach it; the object must therefore stay alive until
    // the window goes or the dialog's destructor empties the list.
    m_attached.push_back(&control);
}

void CDialog::TextExchanged(int nIDC) {
    // insert() reports true only for a new id, so repeated exchanges, such as one on each timer
    // tick, do not name the controls again. While the window is being made the id is just
    // collected, and MakeWindow names the controls afterwards.
    if (m_valueIds.insert(nIDC).second && m_window && !m_makingWindow) {
        m_window->NameControls(m_valueIds);
    }
}
