#pragma once
// A unit's web page read the plainest way, for the tests and tools that check that a unit's web
// server answers and what its page says: one GET of "/" over HTTP/1.0, the connection ended by
// the server.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "ErrorOr.h"
#include "Sockets.h"

namespace quernet {

/// The response (status line, header and body as they came) to `GET /` at `address`:`port`,
/// at most `limit` bytes of it, read within `timeout` in all; else the error of the
/// connection, ETIMEDOUT when the time ran out first.
ErrorOr<std::string> HttpGet(Ipv4Address address, std::uint16_t port,
                             std::chrono::milliseconds timeout, std::size_t limit);

}  // namespace quernet
