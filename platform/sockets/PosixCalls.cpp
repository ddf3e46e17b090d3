#include "PosixCalls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quernet::posix {
namespace {

sockaddr_in SocketAddress(Endpoint endpoint) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(endpoint.port);
    sa.sin_addr.s_addr = htonl(endpoint.address);
    return sa;
}

Endpoint EndpointOf(const sockaddr_in& sa) {
    return Endpoint{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
}

SystemError LastError() {
    return SystemError{errno};
}

}  // namespace

ErrorOr<int> Socket() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return LastError();
    }
    return fd;
}

ErrorOr<> SetIntOption(int fd, int level, int option, int value) {
    if (setsockopt(fd, level, option, &value, sizeof value) != 0) {
        return LastError();
    }
    return {};
}

ErrorOr<int> IntOption(int fd, int level, int option) {
    int value = 0;
    socklen_t length = sizeof value;
    if (getsockopt(fd, level, option, &value, &length) != 0) {
        return LastError();
    }
    return value;
}

ErrorOr<> SetNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        return LastError();
    }
    return {};
}

ErrorOr<> Bind(int fd, Ipv4Address address, std::uint16_t port) {
    const sockaddr_in sa = SocketAddress({address, port});
    if (bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        return LastError();
    }
    return {};
}

ErrorOr<Endpoint> BoundTo(int fd) {
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
        return LastError();
    }
    return EndpointOf(sa);
}

ErrorOr<std::size_t> SendTo(int fd, std::string_view data, Endpoint to) {
    const sockaddr_in sa = SocketAddress(to);
    for (;;) {
        const ssize_t sent = sendto(fd, data.data(), data.size(), 0,
                                    reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
        if (sent >= 0) {
            return static_cast<std::size_t>(sent);
        }
        if (errno != EINTR) {
            return LastError();
        }
    }
}

ErrorOr<Received> RecvFrom(int fd, std::span<char> buffer, int flags) {
    for (;;) {
        sockaddr_in sender{};
        socklen_t senderLength = sizeof sender;
        // MSG_TRUNC makes the kernel report the datagram's real length, so an oversize one can be
        // told from one that just fits.
        const ssize_t length = recvfrom(fd, buffer.data(), buffer.size(), flags | MSG_TRUNC,
                                        reinterpret_cast<sockaddr*>(&sender), &senderLength);
        if (length >= 0) {
            const auto real = static_cast<std::size_t>(length);
            return Received{real, std::min(real, buffer.size()), EndpointOf(sender)};
        }
        if (errno != EINTR) {
            return LastError();
        }
    }
}

ErrorOr<int> TcpSocket() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return LastError();
    }
    return fd;
}

ErrorOr<> Listen(int fd, int backlog) {
    if (listen(fd, backlog) != 0) {
        return LastError();
    }
    return {};
}

ErrorOr<Accepted> Accept(int fd) {
    for (;;) {
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        const int connection = accept4(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength,
                                       SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection >= 0) {
            return Accepted{connection, EndpointOf(peer)};
        }
        if (errno != EINTR) {
            return LastError();
        }
    }
}

ErrorOr<std::size_t> Receive(int fd, std::span<char> buffer) {
    for (;;) {
        const ssize_t length = recv(fd, buffer.data(), buffer.size(), 0);
        if (length >= 0) {
            return static_cast<std::size_t>(length);
        }
        if (errno != EINTR) {
            return LastError();
        }
    }
}

ErrorOr<std::size_t> Send(int fd, std::string_view data) {
    for (;;) {
        const ssize_t sent = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent >= 0) {
            return static_cast<std::size_t>(sent);
        }
        if (errno != EINTR) {
            return LastError();
        }
    }
}

ErrorOr<> ShutdownWrite(int fd) {
    if (shutdown(fd, SHUT_WR) != 0) {
        return LastError();
    }
    return {};
}

void Close(int fd) {
    close(fd);
}

}  // namespace quernet::posix
