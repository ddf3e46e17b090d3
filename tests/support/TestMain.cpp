// The main() of test programs without a window or a namespace of their own, whose tests may
// skip themselves: ctest is told skipped from passed by the exit status.

#include <gtest/gtest.h>

#include "TestExitStatus.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return quernet::test::TestExitStatus(RUN_ALL_TESTS());
}
