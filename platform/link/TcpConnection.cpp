/*
 * Runs connect, send and receive on a non-blocking socket against an absolute deadline. The
 * transfer loops poll through WaitFor before each call and poll again when the socket turns out
 * not to be ready, so the time allowed does not start anew with each piece.
 */
#include "TcpConnection.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "PosixCalls.h"

namespace quernet {

ErrorOr<TcpConnection> TcpConnection::Open(Ipv4Address address, std::uint16_t port,
                                           Clock::time_point deadline) {
    const auto fd = posix::TcpSocket();
    if (!fd) {
        return SystemError{fd.Error()};
    }
    // Owned from here on, so each early return below closes the socket.
    TcpConnection connection{OwnedFd(fd.Value())};
    if (const auto started = posix::Connect(fd.Value(), {address, port}); started) {
        return connection;
    } else if (started.Error() != EINPROGRESS) {
        return SystemError{started.Error()};
    }
    if (const auto writable = connection.WaitFor(POLLOUT, deadline); !writable) {
        return SystemError{writable.Error()};
    }
    // Writable tells only that the attempt has ended; SO_ERROR tells how: 0 for connected, else an
    // error such as ECONNREFUSED.
    const auto outcome = posix::IntOption(fd.Value(), SOL_SOCKET, SO_ERROR);
    if (!outcome || outcome.Value() != 0) {
        return SystemError{outcome ? outcome.Value() : outcome.Error()};
    }
    return connection;
}

ErrorOr<> TcpConnection::SendAll(std::string_view data, Clock::time_point deadline) {
    while (!data.empty()) {
        if (const auto writable = WaitFor(POLLOUT, deadline); !writable) {
            return writable;
        }
        const auto sent = posix::Send(socket_.Fd(), data);
        if (!sent && sent.Error() != EAGAIN && sent.Error() != EWOULDBLOCK) {
            return SystemError{sent.Error()};
        }
        // After a partial send the rest goes next: of 10 bytes with 4 taken, 6 remain. When the
        // socket would block, nothing is removed and the loop waits again.
        data.remove_prefix(sent ? sent.Value() : 0);
    }
    return {};
}

ErrorOr<std::string> TcpConnection::ReceiveAll(std::size_t limit, Clock::time_point deadline) {
    std::string received;
    char buffer[4096];
    while (received.size() < limit) {
        if (const auto readable = WaitFor(POLLIN, deadline); !readable) {
            return SystemError{readable.Error()};
        }
        // Never reads past the limit: with 5000, a full first read of 4096 leaves room for 904.
        const std::size_t room = std::min(sizeof buffer, limit - received.size());
        const auto got = posix::Recv(socket_.Fd(), std::span(buffer, room));
        if (!got && got.Error() != EAGAIN && got.Error() != EWOULDBLOCK) {
            return SystemError{got.Error()};
        }
        // The peer has ended its side, so what has come is the whole result, even if empty.
        if (got && got.Value() == 0) {
            break;
        }
        received.append(buffer, got ? got.Value() : 0);
    }
    return received;
}

ErrorOr<> TcpConnection::WaitFor(short events, Clock::time_point deadline) const {
    pollfd ready{socket_.Fd(), events, 0};
    const auto count = posix::Poll({&ready, 1}, deadline);
    if (!count) {
        return SystemError{count.Error()};
    }
    if (count.Value() == 0) {
        return SystemError{ETIMEDOUT};
    }
    return {};
}

}  // namespace quernet
