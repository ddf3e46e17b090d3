/*
 * Records the most recently constructed application object and runs the program on it: AfxWinMain
 * sets up Qt and the look, calls InitInstance and then enters Qt's event loop. The application
 * object must therefore exist before AfxWinMain is called.
 */
#include "WinApp.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>

#include "qt/Metrics.h"
#include "qt/Text.h"

namespace {
CWinApp* currentApp = nullptr;
}  // namespace

CWinApp::CWinApp() {
    currentApp = this;
}

CWinApp::~CWinApp() {
    // An older object destroyed after a newer one was constructed must leave the newer one in
    // place.
    if (currentApp == this) {
        currentApp = nullptr;
    }
}

CWinApp* AfxGetApp() {
    return currentApp;
}

std::string AfxGetAppTitle() {
    if (!QCoreApplication::instance()) {
        return {};
    }
    return ToBytes(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
}

void AfxApplyClassicLook() {
    QApplication::setStyle(QStringLiteral("Windows"));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setFont(DialogFont());
}

int AfxWinMain(int argc, char* argv[]) {
    // The program reads no command line: Qt sees the program's name only.
    char* programOnly[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    // QApplication keeps a reference to this count, so it has to outlive the application object.
    int programOnlyCount = argc > 0 ? 1 : 0;
    QApplication application(programOnlyCount, programOnly);
    AfxApplyClassicLook();
    CWinApp* app = AfxGetApp();
    if (!app || !app->InitInstance()) {
        return 0;
    }
    return QApplication::exec();
}
