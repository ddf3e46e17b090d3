#include "Discovery.h"

#include <array>
#include <chrono>
#include <string_view>

#include "EndpointSet.h"
#include "UnitCollector.h"
#include "UnitProtocol.h"

namespace quernet {
namespace {

using std::chrono::milliseconds;

/// Reads of one endpoint before the next gets its turn, so that a flood on one interface can
/// neither starve the others nor hold the run past its window.
constexpr int MAX_READS_PER_DRAIN = 256;

/// Reads what waits on each endpoint, in order, into `found`; false on a receive error.
bool DrainReplies(Sockets& sockets, std::span<const SocketHandle> endpoints, UnitCollector& found) {
    std::array<char, MAX_REPLY_LEN> buffer{};
    for (const SocketHandle endpoint : endpoints) {
        for (int read = 0; read < MAX_READS_PER_DRAIN; ++read) {
            const long length = sockets.RecvFrom(endpoint, buffer);
            if (length < 0) {
                if (sockets.LastError() != SOCKET_WOULD_BLOCK) {
                    return false;
                }
                break;
            }
            // An empty datagram says nothing; a longer one than any unit sends is not a reply,
            // and one bad sender must not end the run for everyone.
            if (length > 0 && static_cast<std::size_t>(length) <= buffer.size()) {
                found.AppendUnitRow(NormaliseReply(
                    std::string_view(buffer.data(), static_cast<std::size_t>(length))));
            }
        }
    }
    return true;
}

/// The pause after a pass; replies that arrive meanwhile are read at once, so none waits long
/// enough to overflow the socket's buffer.
bool PauseAndDrain(Sockets& sockets, std::span<const SocketHandle> endpoints,
                   UnitCollector& found) {
    for (milliseconds left{FIND_PASS_MS}; left > milliseconds{0};) {
        left = sockets.WaitReadable(endpoints, left);
        if (left > milliseconds{0} && !DrainReplies(sockets, endpoints, found)) {
            return false;
        }
    }
    return true;
}

/// The receive passes; false on a receive error.
bool Listen(Sockets& sockets, NetObserver& observer, std::span<const SocketHandle> endpoints,
            UnitCollector& found) {
    for (int pass = 0; pass < FIND_PASSES; ++pass) {
        if (!DrainReplies(sockets, endpoints, found)) {
            return false;
        }
        observer.StepFindProgress();
        if (!PauseAndDrain(sockets, endpoints, found)) {
            return false;
        }
    }
    return true;
}

}  // namespace

int FindUnits(Sockets& sockets, NetObserver& observer, UnitList& found) {
    EndpointSet endpoints(sockets, observer);
    const EndpointSet::Opening opening = endpoints.Open([] { return std::string(PROBE); });
    if (opening != EndpointSet::Opening::Open) {
        if (opening == EndpointSet::Opening::QueryFailed) {
            observer.ShowProblem(NetProblem::TcpIp);
        }
        return FIND_FAILED;
    }

    observer.BeginWaitCursor();
    observer.ShowFindProgress(0, FIND_PROGRESS_MAX, FIND_PROGRESS_STEP);
    found.clear();
    UnitCollector collector(found);
    const bool listened = Listen(sockets, observer, endpoints.Endpoints(), collector);
    if (!listened) {
        observer.ShowProblem(NetProblem::TcpIp);
    }
    endpoints.Close();
    observer.HideFindProgress();
    observer.EndWaitCursor();
    if (!listened) {
        return FIND_FAILED;
    }
    if (found.empty()) {
        observer.ShowProblem(NetProblem::NoUnits);
        return FIND_NO_UNITS;
    }
    SortUnitRows(found);
    return FIND_UNITS_FOUND;
}

}  // namespace quernet
