#pragma once
// The web page of a simulated unit, as its HTTP server answers one request: a small HTML page
// that names the unit, so that a test or a person who opens the unit's address sees which one
// answered. Bytes in, bytes out; the sockets are the caller's.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "SimUnit.h"

namespace quernet::sim {

/// The longest request head read; a longer one is answered 431.
inline constexpr std::size_t MAX_HTTP_REQUEST = 8192;

/// Whether `received` holds a whole request head: the request line and header fields up to the
/// empty line.
bool HttpHeadComplete(std::string_view received);

struct HttpAnswer {
    int status = 0;
    std::string requestLine;  // as received, without its line end
    std::string bytes;        // status line, header fields and body
};

/// The answer to the request head `received` (read up to MAX_HTTP_REQUEST bytes, complete or
/// not: an incomplete one is answered 400, or 431 when it filled the limit): GET / by HTTP/1.0
/// or 1.1 gets the page that names `units`; another target 404, another method 405, another
/// version 505.
HttpAnswer AnswerHttp(std::string_view received, const std::vector<const SimUnit*>& units);

/// The answer when the time for the request ran out with `received` read: 408.
HttpAnswer HttpTimeout(std::string_view received);

/// The page: each unit's ID, name and IP address, every byte of a unit shown as text
/// (controls as \xNN) and escaped for HTML.
std::string UnitPage(const std::vector<const SimUnit*>& units);

}  // namespace quernet::sim
