#pragma once
// What a test program's main() returns, so that ctest tells skipped from passed and a skipped
// test never hides a failed one.

#include <gtest/gtest.h>

#include "ExitCodes.h"

namespace quernet::test {

/// After RUN_ALL_TESTS (its result given): EXIT_FAILED when any test failed, whatever else
/// happened; EXIT_NO_NAMESPACE when tests were skipped (ours skip only where they cannot have a
/// network namespace of their own), which ctest is told to count as skipped; else 0.
inline int TestExitStatus(int runAllTestsResult) {
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (runAllTestsResult != 0 || run.failed_test_count() > 0) {
        return EXIT_FAILED;
    }
    return run.skipped_test_count() > 0 ? EXIT_NO_NAMESPACE : 0;
}

}  // namespace quernet::test
