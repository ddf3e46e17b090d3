#pragma once
// Data exchange between a dialog's members and its controls (CDialog::UpdateData).

#include <string>

#include "WinTypes.h"

class CWnd;

/// What an exchange needs of the dialog it runs on.
class DataExchangeHost {
  public:
    /// The dialog's control object of this id; nullptr when the dialog has none.
    virtual CWnd* ExchangeControl(int nIDC) const = 0;
    /// `control` stands for one of the dialog's controls from now on, until the window goes.
    virtual void ControlAttached(CWnd& control) = 0;
    /// The control of this id shows a member's text.
    virtual void TextExchanged(int nIDC) = 0;

  protected:
    DataExchangeHost() = default;
    ~DataExchangeHost() = default;
    DataExchangeHost(const DataExchangeHost&) = default;
    DataExchangeHost& operator=(const DataExchangeHost&) = default;
};

class CDataExchange {
  public:
    CDataExchange(DataExchangeHost& host, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pHost(&host) {}

    BOOL m_bSaveAndValidate;  // TRUE: controls into members; FALSE: members into controls
    DataExchangeHost* m_pHost;
};

/// Attaches the control object to the dialog's control on the first exchange; does nothing
/// afterwards. The object must be of the control's kind (a CListBox for a list box, ...).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

/// The control's text and the member, either way.
void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value);

/// The check box's state and the member, either way. Into the control, a member value outside
/// 0 to 2 is first replaced by 0 (in the member).
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
