// TEMPORARY: minimal bodies so that the program links; validation, the configuration command
// and the countdown replace them.
#include "QuernetDlg.h"

void CQuernetDlg::OnSend() {}  // TEMPORARY

int CQuernetDlg::SendConfigCommand(std::string, int, std::string, std::string, std::string,
                                   char) {  // TEMPORARY
    return 1;
}

void CQuernetDlg::OnTimer(UINT_PTR) {}  // TEMPORARY
