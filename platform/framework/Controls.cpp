/*
 * Each method looks up the Qt widget behind the attached window, casts it to the class it needs
 * and passes the call on. The objects hold no state of their own. When the object is unattached or
 * the widget is of another class, setters do nothing and getters return a neutral value such as
 * LB_ERR, 0 or an empty string.
 */
#include "Controls.h"

#include <QCheckBox>

#include "qt/ControlWidgets.h"
#include "qt/Text.h"

namespace {

// The widget behind a control object, when it is of the expected kind.
template <class Widget>
Widget* As(HWND hWnd) {
    // A dynamic_cast of nullptr yields nullptr, so an object without a window takes the same path
    // as one on the wrong kind of widget.
    return dynamic_cast<Widget*>(hWnd);
}

}  // namespace

int CButton::GetCheck() const {
    const auto* box = As<QCheckBox>(m_hWnd);
    if (!box) {
        return BST_UNCHECKED;
    }
    switch (box->checkState()) {
        case Qt::Checked:
            return BST_CHECKED;
        case Qt::PartiallyChecked:
            return BST_INDETERMINATE;
        default:
            return BST_UNCHECKED;
    }
}

void CButton::SetCheck(int nCheck) {
    if (auto* box = As<QCheckBox>(m_hWnd)) {
        // Values other than BST_CHECKED and BST_INDETERMINATE uncheck the box.
        box->setCheckState(nCheck == BST_CHECKED         ? Qt::Checked
                           : nCheck == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                         : Qt::Unchecked);
        // Qt makes a box three-state to show the third state; a click still toggles two.
        box->setTristate(nCheck == BST_INDETERMINATE);
    }
}

void CListBox::ResetContent() {
    if (auto* list = As<ListBoxWidget>(m_hWnd)) {
        list->RemoveAllLines();
    }
}

int CListBox::AddString(std::string_view text) {
    auto* list = As<ListBoxWidget>(m_hWnd);
    return list ? list->AddLine(text) : LB_ERR;
}

int CListBox::GetCount() const {
    const auto* list = As<ListBoxWidget>(m_hWnd);
    return list ? list->LineCount() : LB_ERR;
}

int CListBox::GetCurSel() const {
    const auto* list = As<ListBoxWidget>(m_hWnd);
    if (!list) {
        return LB_ERR;
    }
    // The selection is read rather than the current row, because Qt can have a current row while
    // nothing is selected.
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? LB_ERR : list->row(selected.front());
}

int CListBox::SetCurSel(int nSelect) {
    auto* list = As<ListBoxWidget>(m_hWnd);
    if (!list) {
        return LB_ERR;
    }
    // Lines added while painting is off are held back. They must go in before count() is read, or
    // a valid index among them would be rejected.
    list->InsertHeldLines();
    if (nSelect < 0 || nSelect >= list->count()) {
        list->clearSelection();
        return LB_ERR;
    }
    list->setCurrentRow(nSelect, QItemSelectionModel::ClearAndSelect);
    return nSelect;
}

std::string CListBox::GetText(int nIndex) const {
    auto* list = As<ListBoxWidget>(m_hWnd);
    if (list) {
        // Held lines go in first here too, so that item() can find them; for an index outside the
        // list it returns nullptr.
        list->InsertHeldLines();
    }
    const QListWidgetItem* item = list ? list->item(nIndex) : nullptr;
    return item ? ToBytes(item->text()) : std::string();
}

void CListBox::SetRedraw(BOOL bRedraw) {
    if (auto* list = As<ListBoxWidget>(m_hWnd)) {
        list->SetRedraw(bRedraw != FALSE);
    }
}

int CListBox::GetTextExtent(std::string_view text) const {
    const auto* list = As<ListBoxWidget>(m_hWnd);
    return list ? list->TextExtent(text) : 0;
}

void CProgressCtrl::SetRange(short nLower, short nUpper) {
    if (auto* bar = As<ProgressBarWidget>(m_hWnd)) {
        bar->SetRange(nLower, nUpper);
    }
}

void CProgressCtrl::GetRange(int& nLower, int& nUpper) const {
    const auto* bar = As<ProgressBarWidget>(m_hWnd);
    // Both outputs are written even without a bar, so the caller never reads unset values.
    nLower = bar ? bar->Lower() : 0;
    nUpper = bar ? bar->Upper() : 0;
}

int CProgressCtrl::SetStep(int nStep) {
    auto* bar = As<ProgressBarWidget>(m_hWnd);
    return bar ? bar->SetStep(nStep) : 0;
}

int CProgressCtrl::SetPos(int nPos) {
    auto* bar = As<ProgressBarWidget>(m_hWnd);
    return bar ? bar->SetPos(nPos) : 0;
}

int CProgressCtrl::GetPos() const {
    const auto* bar = As<ProgressBarWidget>(m_hWnd);
    return bar ? bar->Pos() : 0;
}

int CProgressCtrl::StepIt() {
    auto* bar = As<ProgressBarWidget>(m_hWnd);
    return bar ? bar->StepIt() : 0;
}

int CIPAddressCtrl::GetAddress(BYTE& nField0, BYTE& nField1, BYTE& nField2, BYTE& nField3) const {
    // Zeroed first, so that without a widget the four outputs are 0 and the count is 0.
    std::array<BYTE, 4> fields{};
    const auto* edit = As<IpAddressWidget>(m_hWnd);
    const int filled = edit ? edit->Address(fields) : 0;
    nField0 = fields[0];
    nField1 = fields[1];
    nField2 = fields[2];
    nField3 = fields[3];
    return filled;
}

void CIPAddressCtrl::SetAddress(DWORD dwAddress) {
    if (auto* edit = As<IpAddressWidget>(m_hWnd)) {
        edit->SetAddress(dwAddress);
    }
}

void CIPAddressCtrl::ClearAddress() {
    if (auto* edit = As<IpAddressWidget>(m_hWnd)) {
        edit->Clear();
    }
}

BOOL CIPAddressCtrl::IsBlank() const {
    BYTE f0 = 0;
    BYTE f1 = 0;
    BYTE f2 = 0;
    BYTE f3 = 0;
    return GetAddress(f0, f1, f2, f3) == 0;
}
