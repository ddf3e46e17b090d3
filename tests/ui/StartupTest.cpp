/*
 * Runs the application object's InitInstance against fake sockets, once with a socket layer that
 * refuses to start and once normally. It returns FALSE both times, which in MFC means that no main
 * message loop follows, so the tests tell the outcomes apart by boxes, windows and the socket log.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "FakeSockets.h"
#include "MessageBoxRecorder.h"
#include "ModalDriver.h"
#include "QuernetApp.h"

namespace quernet::test {
namespace {

bool AnyWindowShown() {
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            return true;
        }
    }
    return false;
}

TEST(Startup, ASocketLayerThatDoesNotStartGivesTheBoxAndNoWindow) {
    quernet::FakeSockets sockets;
    sockets.startupSucceeds = false;
    MessageBoxRecorder boxes;
    // Starts as true so that the test fails if the callback is not run.
    bool windowDuringBox = true;
    boxes.onShow = [&](const MessageBoxRequest&) { windowDuringBox = AnyWindowShown(); };
    CQuernetApp app(sockets);

    EXPECT_EQ(app.InitInstance(), FALSE);

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Windows sockets initialization failed.");
    EXPECT_EQ(boxes.boxes[0].caption, "ui_test");  // the program file's name
    EXPECT_EQ(boxes.boxes[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes.boxes[0].owner, nullptr);
    EXPECT_FALSE(windowDuringBox);
    EXPECT_FALSE(AnyWindowShown());
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(sockets.Lines("startup").size(), 1u);
}

TEST(Startup, TheMainDialogRunsModallyUntilItEnds) {
    quernet::FakeSockets sockets;
    MessageBoxRecorder boxes;
    CQuernetApp app(sockets);
    EXPECT_EQ(AfxGetApp(), &app);
    QString title;
    CWnd* mainWindow = nullptr;
    // The driver must exist before InitInstance, which does not return until the modal dialog
    // ends; the Escape sent here is what ends it. The title and main window are copied now because
    // they are checked after the dialog has gone.
    const ModalDriver end([&](QWidget& modal) {
        title = modal.windowTitle();
        mainWindow = app.m_pMainWnd;
        QTest::keyClick(&modal, Qt::Key_Escape);
    });

    EXPECT_EQ(app.InitInstance(), FALSE);
    EXPECT_TRUE(end.Ran());
    EXPECT_EQ(title, QStringLiteral("Oltrix WEB IP Address Configurator"));
    EXPECT_NE(mainWindow, nullptr);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(AnyWindowShown());
    EXPECT_EQ(sockets.log, std::vector<std::string>{"startup"});  // nothing sent
}

}  // namespace
}  // namespace quernet::test
