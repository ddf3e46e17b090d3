/*
 * Fetches "/" in one exchange: connect, send, read to the end of the stream, with one deadline set
 * up front, so that a slow connect leaves less time for the rest.
 */
#include "HttpGet.h"

#include "DottedAddress.h"
#include "TcpConnection.h"

namespace quernet {

ErrorOr<std::string> HttpGet(Ipv4Address address, std::uint16_t port,
                             std::chrono::milliseconds timeout, std::size_t limit) {
    const auto deadline = TcpConnection::Clock::now() + timeout;
    auto connection = TcpConnection::Open(address, port, deadline);
    if (!connection) {
        return SystemError{connection.Error()};
    }
    const std::string request =
        "GET / HTTP/1.0\r\nHost: " + DottedAddress(address) + "\r\nConnection: close\r\n\r\n";
    if (const auto sent = connection.Value().SendAll(request, deadline); !sent) {
        return SystemError{sent.Error()};
    }
    return connection.Value().ReceiveAll(limit, deadline);
}

}  // namespace quernet
