/*
 * Turns the raw bytes of one request into the raw bytes of its answer, with no I/O and no state
 * kept from one call to the next. AnswerHttp runs a row of checks over the head and its first
 * line; the first check that fails picks the status, and a request that passes them all gets the
 * table built by UnitPage. Page and error answers alike are put together by Response, so the
 * length field and the line ends are made in one place. The request line travels along in the
 * answer, for the caller's log.
 */
#include "HttpPage.h"

#include "DottedAddress.h"
#include "ReplyText.h"
#include "ShownText.h"

namespace quernet::sim {
namespace {

constexpr std::string_view HEAD_END = "\r\n\r\n";
constexpr std::string_view BARE_HEAD_END = "\n\n";

// A status without a case of its own goes out with the phrase of 500, so a new status needs its
// case here.
std::string_view Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 431:
            return "Request Header Fields Too Large";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Internal Server Error";
    }
}

/// `text` (UTF-8) for HTML text and attribute values.
std::string EscapeHtml(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    // One pass over the input, so the & of an entity just added is not escaped again: a<b becomes
    // a&lt;b. Both kinds of quote are covered, so a value cannot end an attribute written with
    // either.
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

/// A unit's bytes on the page.
std::string PageText(std::string_view bytes) {
    // Escaping comes last, so that it covers whatever ShownText puts out.
    return EscapeHtml(cli::ShownText(bytes));
}

// `extraField` is either empty or whole header lines, each with its own CRLF, because the empty
// line that ends the head follows it directly. The length counts bytes: the body "404 Not Found\n"
// gives 14.
std::string Response(int status, std::string_view contentType, std::string_view body,
                     std::string_view extraField = {}) {
    std::string bytes = "HTTP/1.1 " + std::to_string(status) + ' ' + std::string(Reason(status)) +
                        "\r\nContent-Type: " + std::string(contentType) +
                        "\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\nConnection: close\r\n";
    bytes += extraField;
    return bytes + "\r\n" + std::string(body);
}

/// The first line of a request, without its line end.
std::string RequestLine(std::string_view received) {
    // Without a line feed, find gives npos and substr takes everything, so a request cut off early
    // yields what came of its first line.
    std::string_view line = received.substr(0, received.find('\n'));
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return std::string(line);
}

HttpAnswer StatusAnswer(int status, std::string requestLine, std::string_view extraField = {}) {
    const std::string body = std::to_string(status) + ' ' + std::string(Reason(status)) + '\n';
    return {status, std::move(requestLine),
            Response(status, "text/plain; charset=utf-8", body, extraField)};
}

}  // namespace

// Searches all that was received rather than the newest bytes, so an empty line split over two
// reads is still found.
bool HttpHeadComplete(std::string_view received) {
    return received.find(HEAD_END) != std::string_view::npos ||
           received.find(BARE_HEAD_END) != std::string_view::npos;
}

std::string UnitPage(const std::vector<const SimUnit*>& units) {
    // One unit gives its ID and name, none gives "No unit", three give "3 units". The unit's parts
    // are escaped here already, so the title goes into the page twice as it is.
    const std::string title = units.size() == 1
                                  ? PageText(units[0]->id) + ' ' + PageText(UnitName(*units[0]))
                              : units.empty() ? std::string("No unit")
                                              : std::to_string(units.size()) + " units";
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
                       "</title></head>\n<body>\n<h1>" + title +
                       "</h1>\n<table>\n<tr><th>ID</th><th>Name</th><th>IP address</th></tr>\n";
    for (const SimUnit* unit : units) {
        std::string addresses = DottedAddress(unit->first.ip);
        if (unit->second) {
            addresses += ", " + DottedAddress(unit->second->ip);
        }
        page += "<tr><td>" + PageText(unit->id) + "</td><td>" + PageText(UnitName(*unit)) +
                "</td><td>" + addresses + "</td></tr>\n";
    }
    return page + "</table>\n</body></html>\n";
}

HttpAnswer AnswerHttp(std::string_view received, const std::vector<const SimUnit*>& units) {
    std::string requestLine = RequestLine(received);
    // `line`, and the method, target and version cut from it below, are views into requestLine:
    // none of them may be read once requestLine has been moved into an answer.
    const std::string_view line = requestLine;
    // Completeness is tested before size, so a whole head of exactly MAX_HTTP_REQUEST bytes is
    // still answered normally.
    if (!HttpHeadComplete(received)) {
        return StatusAnswer(received.size() >= MAX_HTTP_REQUEST ? 431 : 400,
                            std::move(requestLine));
    }
    // method SP target SP version, one blank each
    const std::size_t firstBlank = line.find(' ');
    // Without a first blank the search is skipped, since npos + 1 would wrap to 0. In "GET /
    // HTTP/1.1" the blanks are at 3 and 5, so the target is the one character at 4 and the version
    // starts at 6.
    const std::size_t secondBlank =
        firstBlank == std::string_view::npos ? firstBlank : line.find(' ', firstBlank + 1);
    // Refuses fewer than two blanks, a third one, an empty method and an empty target. An empty
    // version gets through here and fails the prefix test below.
    if (secondBlank == std::string_view::npos ||
        line.find(' ', secondBlank + 1) != std::string_view::npos || firstBlank == 0 ||
        secondBlank == firstBlank + 1) {
        return StatusAnswer(400, std::move(requestLine));
    }
    const std::string_view method = line.substr(0, firstBlank);
    const std::string_view target = line.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    const std::string_view version = line.substr(secondBlank + 1);
    // Tells another protocol from another version: "http/1.1" is answered 400, "HTTP/2.0" 505.
    if (!version.starts_with("HTTP/")) {
        return StatusAnswer(400, std::move(requestLine));
    }
    if (version != "HTTP/1.0" && version != "HTTP/1.1") {
        return StatusAnswer(505, std::move(requestLine));
    }
    // The method is judged before the target, so POST to an unknown path is answered 405, not 404.
    if (method != "GET") {
        return StatusAnswer(405, std::move(requestLine), "Allow: GET\r\n");
    }
    if (target != "/") {
        return StatusAnswer(404, std::move(requestLine));
    }
    return {200, std::move(requestLine),
            Response(200, "text/html; charset=utf-8", UnitPage(units))};
}

HttpAnswer HttpTimeout(std::string_view received) {
    return StatusAnswer(408, RequestLine(received));
}

}  // namespace quernet::sim
