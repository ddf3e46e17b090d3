/*
 * Moves values between a dialog's members and its controls, in the direction set by
 * m_bSaveAndValidate. Controls are found through the host, which is also told of attached objects
 * and exchanged texts. A wrong id or kind of control throws std::logic_error.
 */
#include "DataExchange.h"

#include <stdexcept>
#include <typeinfo>

#include "Controls.h"

namespace {

CWnd& ControlOf(CDataExchange* pDX, int nIDC) {
    CWnd* control = pDX->m_pHost->ExchangeControl(nIDC);
    if (!control) {
        throw std::logic_error("data exchange with a control the dialog does not have");
    }
    return *control;
}

}  // namespace

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (rControl.GetSafeHwnd()) {
        return;
    }
    CWnd& control = ControlOf(pDX, nIDC);
    // The exact classes must match; a base or derived class of the control's kind is refused as
    // well.
    if (typeid(rControl) != typeid(control)) {
        throw std::logic_error("DDX_Control with an object of another kind than the control");
    }
    rControl.Attach(control.GetSafeHwnd());
    pDX->m_pHost->ControlAttached(rControl);
}

void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value) {
    CWnd& control = ControlOf(pDX, nIDC);
    // Reported before the direction is looked at, so an exchange either way marks the control as
    // showing a value.
    pDX->m_pHost->TextExchanged(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = control.GetWindowText();
    } else {
        control.SetWindowText(value);
    }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    auto* box = dynamic_cast<CButton*>(&ControlOf(pDX, nIDC));
    if (!box) {
        throw std::logic_error("DDX_Check with a control that is no button");
    }
    if (pDX->m_bSaveAndValidate) {
        value = box->GetCheck();
        return;
    }
    // With a member of 7, the member itself becomes 0 before the box is set.
    if (value < BST_UNCHECKED || value > BST_INDETERMINATE) {
        value = BST_UNCHECKED;
    }
    box->SetCheck(value);
}
