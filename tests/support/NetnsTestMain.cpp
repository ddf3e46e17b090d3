// The main() of test programs that open real sockets: the process moves into a network
// namespace of its own before GoogleTest starts; tests skip themselves when it could not.

#include <gtest/gtest.h>

#include "TestExitStatus.h"
#include "TestNetns.h"

int main(int argc, char** argv) {
    quernet::test::EnterPrivateNetns();
    ::testing::InitGoogleTest(&argc, argv);
    return quernet::test::TestExitStatus(RUN_ALL_TESTS());
}
