#pragma once
// The control objects the program uses. Each one works on the control window it is attached to
// (by DDX_Control or as returned by CDialog::GetDlgItem); every state lives in that window, so
// two objects attached to one control see the same state.

#include <string>
#include <string_view>

#include "Wnd.h"

/// A push button or a check box.
class CButton : public CWnd {
  public:
    /// BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
    int GetCheck() const;
    void SetCheck(int nCheck);
};

/// A single-selection list box that keeps its lines in the order they were added.
class CListBox : public CWnd {
  public:
    void ResetContent();
    /// Appends a line; returns its index.
    int AddString(std::string_view text);
    int GetCount() const;
    /// The selected line, or LB_ERR when none is.
    int GetCurSel() const;
    /// Selects a line; -1 (or any index outside the list) selects none and returns LB_ERR.
    int SetCurSel(int nSelect);
    /// The text of a line, byte for byte as added; empty for an index outside the list.
    std::string GetText(int nIndex) const;
    /// FALSE stops painting the list: lines added until TRUE turns it on again go in together,
    /// which is how a list of thousands of lines is filled at once.
    void SetRedraw(BOOL bRedraw = TRUE);
    /// Width in pixels of a text in the list box's measuring font, which is wider than the font
    /// it draws its lines in: a column that starts where the text in front of it is wider than
    /// a header label's offset in measured pixels is drawn at or just right of that label.
    int GetTextExtent(std::string_view text) const;
};

/// A progress bar: 0 to 100 and a step of 10 until set otherwise.
class CProgressCtrl : public CWnd {
  public:
    void SetRange(short nLower, short nUpper);
    void GetRange(int& nLower, int& nUpper) const;
    /// Returns the previous step.
    int SetStep(int nStep);
    /// Kept within the range; returns the previous position.
    int SetPos(int nPos);
    int GetPos() const;
    /// Advances by one step; a step past the upper bound starts over from the lower bound.
    /// Returns the previous position.
    int StepIt();
};

/// An IP address control: four fields of 0 to 255, each of them possibly blank.
class CIPAddressCtrl : public CWnd {
  public:
    /// The four fields, the leftmost first, a blank one as 0; returns how many are not blank.
    int GetAddress(BYTE& nField0, BYTE& nField1, BYTE& nField2, BYTE& nField3) const;
    /// Shows exactly the four fields packed as MAKEIPADDRESS packs them.
    void SetAddress(DWORD dwAddress);
    /// Blanks all four fields.
    void ClearAddress();
    BOOL IsBlank() const;
};
