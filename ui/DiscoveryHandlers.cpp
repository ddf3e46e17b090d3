// TEMPORARY: minimal bodies so that the program links; the discovery run, the list display and
// the unit selection replace them.
#include "QuernetDlg.h"

void CQuernetDlg::OnFind() {}  // TEMPORARY

int CQuernetDlg::FindUnits() {  // TEMPORARY
    return 2;
}

void CQuernetDlg::FillUnitList() {}  // TEMPORARY

void CQuernetDlg::OnDblclkUnitList() {}  // TEMPORARY

void CQuernetDlg::OnListDefault() {}  // TEMPORARY
