/*
 * Passes fixed options to UdpSocket::Open and returns its result, socket or error, unchanged.
 */
#include "UnitSocket.h"

#include "UnitProtocol.h"

namespace quernet {

ErrorOr<UdpSocket> OpenUnitSocket() {
    return UdpSocket::Open({.port = UNIT_PORT, .reuseAddress = true, .broadcast = true});
}

}  // namespace quernet
