#pragma once
// Data exchange between a dialog's members and its controls (CDialog::UpdateData).

#include <string>

#include "WinTypes.h"

class CDialog;
class CWnd;

class CDataExchange {
  public:
    CDataExchange(CDialog* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    BOOL m_bSaveAndValidate;  // TRUE: controls into members; FALSE: members into controls
    CDialog* m_pDlgWnd;
};

/// Attaches the control object to the dialog's control on the first exchange; does nothing
/// afterwards. The object must be of the control's kind (a CListBox for a list box, ...).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

/// The control's text and the member, either way.
void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value);

/// The check box's state and the member, either way. Into the control, a member value outside
/// 0 to 2 is first replaced by 0 (in the member).
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
