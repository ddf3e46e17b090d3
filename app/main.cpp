/*
 * Static objects build theApp on its sockets before main runs.
 */
#include "PosixSockets.h"
#include "QuernetApp.h"

namespace {
quernet::PosixSockets theSockets;
}  // namespace

CQuernetApp theApp(theSockets);

int main(int argc, char* argv[]) {
    return AfxWinMain(argc, argv);
}
