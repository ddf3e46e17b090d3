/*
 * Carries out window operations on the Qt widget behind m_hWnd. Without a widget they do nothing
 * or return FALSE, an empty text or an empty rectangle, while MessageBox still shows its box,
 * without an owner. The wait cursor hangs on a count for the whole program, not on the widget.
 */
#include "Wnd.h"

#include <QApplication>
#include <QWidget>
#include <utility>

#include "MessageBox.h"
#include "WinApp.h"
#include "qt/Text.h"
#include "qt/WidgetText.h"

namespace {
int waitCursorDepth = 0;
}  // namespace

int WaitCursorDepth() {
    return waitCursorDepth;
}

HWND CWnd::Detach() {
    return std::exchange(m_hWnd, nullptr);
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
    if (!m_hWnd) {
        return FALSE;
    }
    // isEnabled also reflects a disabled parent, so a control in a disabled dialog counts as
    // disabled.
    const BOOL wasDisabled = !m_hWnd->isEnabled();
    m_hWnd->setEnabled(bEnable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    return m_hWnd && m_hWnd->isEnabled();
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    if (!m_hWnd) {
        return FALSE;
    }
    // Looks at the widget's own state: a control shown explicitly inside a hidden dialog counts as
    // visible here, but not in IsWindowVisible.
    const BOOL wasVisible = !m_hWnd->isHidden();
    m_hWnd->setVisible(nCmdShow != SW_HIDE);
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
    return m_hWnd && m_hWnd->isVisible();
}

void CWnd::SetFocus() {
    if (m_hWnd) {
        m_hWnd->setFocus(Qt::OtherFocusReason);
    }
}

std::string CWnd::GetWindowText() const {
    return m_hWnd ? ToBytes(WidgetText(m_hWnd)) : std::string();
}

void CWnd::SetWindowText(std::string_view text) {
    if (m_hWnd) {
        SetWidgetText(m_hWnd, ToQString(text));
    }
}

void CWnd::GetClientRect(RECT* rect) const {
    *rect = m_hWnd ? RECT{0, 0, m_hWnd->width(), m_hWnd->height()} : RECT{};
}

void CWnd::UpdateWindow() {
    if (m_hWnd) {
        m_hWnd->repaint();
    }
}

void CWnd::BeginWaitCursor() {
    // Only the outermost Begin sets the override cursor, which the matching last End removes.
    if (waitCursorDepth++ == 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

void CWnd::EndWaitCursor() {
    // An End without its Begin changes nothing.
    if (waitCursorDepth > 0 && --waitCursorDepth == 0) {
        QApplication::restoreOverrideCursor();
    }
}

int CWnd::MessageBox(std::string_view text, std::string_view caption, UINT nType) {
    return ShowMessageBox({m_hWnd ? m_hWnd->window() : nullptr, std::string(text),
                           caption.empty() ? AfxGetAppTitle() : std::string(caption), nType});
}
