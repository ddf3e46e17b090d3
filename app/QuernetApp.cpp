/*
 * Registers the resources, starts the socket layer, then runs the main dialog modally.
 */
#include "QuernetApp.h"

#include "MessageBox.h"
#include "ProgramResources.h"
#include "QuernetDlg.h"
#include "ResourceIds.h"

CQuernetApp::CQuernetApp(quernet::Sockets& sockets) : m_sockets(sockets) {}

BOOL CQuernetApp::InitInstance() {
    quernet::RegisterProgramResources();
    if (!m_sockets.Startup()) {
        AfxMessageBox(IDS_SOCKETS_INIT_FAILED, MB_OK);
        return FALSE;
    }
    CQuernetDlg dlg(m_sockets);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // dlg is destroyed on return, so the pointer must not outlast it.
    m_pMainWnd = nullptr;
    return FALSE;
}
