#pragma once
// The socket a simulated unit listens on, as a unit's firmware opens it: every local address,
// the units' port, shared by the units of one host, allowed to answer by broadcast.

#include "ErrorOr.h"
#include "UdpSocket.h"

namespace quernet {

ErrorOr<UdpSocket> OpenUnitSocket();

}  // namespace quernet
