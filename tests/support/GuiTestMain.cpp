// main() of the GUI test programs: one QApplication with the program's look for all tests.
// Without a display the tests run on the offscreen platform, also when ctest lists them.

#include <gtest/gtest.h>

#include <QApplication>

#include "TestExitStatus.h"
#include "WinApp.h"

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    AfxApplyClassicLook();
    ::testing::InitGoogleTest(&argc, argv);
    return quernet::test::TestExitStatus(RUN_ALL_TESTS());
}
