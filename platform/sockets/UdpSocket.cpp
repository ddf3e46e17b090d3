/*
 * Opens a socket through a chain of steps in which `done` carries the first error past the rest.
 */
#include "UdpSocket.h"

#include <sys/socket.h>

#include <utility>

#include "PosixCalls.h"

namespace quernet {

ErrorOr<UdpSocket> UdpSocket::Open(const Options& options) {
    auto fd = posix::Socket();
    if (!fd) {
        return SystemError{fd.Error()};
    }
    // Owns the descriptor from here on, so a failed step closes it on return.
    UdpSocket socket(fd.Value());
    ErrorOr<> done;
    if (options.reuseAddress) {
        done = posix::SetIntOption(socket.fd_, SOL_SOCKET, SO_REUSEADDR, 1);
    }
    if (done && options.broadcast) {
        done = posix::SetIntOption(socket.fd_, SOL_SOCKET, SO_BROADCAST, 1);
    }
    if (done) {
        done = posix::Bind(socket.fd_, options.address, options.port);
    }
    if (!done) {
        return SystemError{done.Error()};
    }
    return socket;
}

// The -1 left behind keeps the moved-from object from closing the descriptor too.
UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UdpSocket::~UdpSocket() {
    if (fd_ >= 0) {
        posix::Close(fd_);
    }
}

}  // namespace quernet
