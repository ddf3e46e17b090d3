#include "Discovery.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <string_view>

#include "EndpointSet.h"
#include "UnitCollector.h"
#include "UnitProtocol.h"

namespace quernet {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

/// Reads of one endpoint before the next gets its turn, so that a flood on one interface can
/// neither starve the others nor hold the run past its window.
constexpr int MAX_READS_PER_DRAIN = 256;

/// After a wake that found fewer datagrams than this, a pause lets replies gather for
/// FIND_GATHER_TIME before it watches the endpoints again.
constexpr long FEW_PER_WAKE = 16;

/// The listening part of a run: reads the endpoints into the found-units list.
class Listener {
  public:
    enum class Heard {
        More,    // listen on
        Enough,  // as many unit interfaces as the caller expects have answered, or the caller
                 // ended the run
        Error,   // a receive error ended the run, or every endpoint refused to probe again
    };

    Listener(Sockets& sockets, EndpointSet& endpoints, UnitList& found, const FindOptions& options)
        : sockets_(sockets),
          endpoints_(endpoints),
          found_(found),
          collector_(found),
          options_(options) {}

    /// The receive passes, each followed by its pause, until the window is over (More) or
    /// something ends them early.
    Heard Listen(NetObserver& observer) {
        for (int pass = 0; pass < options_.passes; ++pass) {
            repliesInPass_ = 0;
            if (const Heard heard = Drain(); heard != Heard::More) {
                return heard;
            }
            observer.StepFindProgress();
            if (const Heard heard = PauseAndDrain(); heard != Heard::More) {
                return heard;
            }
            if (const Heard heard = AskCaller(pass); heard != Heard::More) {
                return heard;
            }
        }
        return Heard::More;
    }

  private:
    /// Reads what waits on each endpoint, in order.
    Heard Drain() {
        const auto sockets = endpoints_.Endpoints();
        for (std::size_t i = 0; i < sockets.size(); ++i) {
            for (int read = 0; read < MAX_READS_PER_DRAIN; ++read) {
                Ipv4Address from = 0;
                const long length = sockets_.RecvFrom(sockets[i], buffer_, from);
                if (length < 0) {
                    if (sockets_.LastError() != SOCKET_WOULD_BLOCK) {
                        return Heard::Error;
                    }
                    break;
                }
                ++datagrams_;
                // An empty datagram says nothing; a longer one than any unit sends is not a
                // reply, and one bad sender must not end the run for everyone.
                if (length == 0 || static_cast<std::size_t>(length) > buffer_.size()) {
                    continue;
                }
                ++repliesInPass_;
                if (Keep(static_cast<std::size_t>(length), i, from) && Enough()) {
                    return Heard::Enough;
                }
            }
        }
        return Heard::More;
    }

    /// The pause after a pass; replies that arrive meanwhile are read at once, so none waits
    /// long enough to overflow the socket's buffer. Reading them is part of the pause: however
    /// many arrive, the pause ends when it would have, and the window stays three seconds.
    Heard PauseAndDrain() {
        const microseconds end = sockets_.Now() + milliseconds{FIND_PASS_MS};
        for (microseconds left = end - sockets_.Now(); left > microseconds{0};
             left = end - sockets_.Now()) {
            if (sockets_.WaitReadable(endpoints_.Endpoints(), left) > microseconds{0}) {
                const long before = datagrams_;
                if (const Heard heard = Drain(); heard != Heard::More) {
                    return heard;
                }
                if (const microseconds rest = end - sockets_.Now();
                    datagrams_ - before < FEW_PER_WAKE && rest > microseconds{0}) {
                    sockets_.WaitReadable({}, std::min<microseconds>(FIND_GATHER_TIME, rest));
                }
            }
        }
        return Heard::More;
    }

    /// What the caller wants once pass `pass` is over.
    Heard AskCaller(int pass) {
        switch (options_.afterPass ? options_.afterPass(pass, repliesInPass_)
                                   : AfterPass::ListenOn) {
            case AfterPass::ListenOn:
                break;
            case AfterPass::ProbeAgain:
                if (endpoints_.Send(PROBE) == EndpointSet::Sending::AllRefused) {
                    return Heard::Error;
                }
                break;
            case AfterPass::End:
                return Heard::Enough;
        }
        return Heard::More;
    }

    /// Turns the first `length` bytes of the buffer, received on endpoint `endpoint` from
    /// `from`, into a row and keeps it unless the list has it already; whether it was kept.
    bool Keep(std::size_t length, std::size_t endpoint, Ipv4Address from) {
        NormaliseReply(std::string_view(buffer_.data(), length), row_);
        if (!collector_.AppendUnitRow(row_)) {
            return false;
        }
        if (options_.onRow) {
            options_.onRow(found_.back(), ReplyOrigin{from, endpoints_.Interfaces()[endpoint]});
        }
        return true;
    }

    bool Enough() const { return options_.expect > 0 && found_.size() >= options_.expect; }

    Sockets& sockets_;
    EndpointSet& endpoints_;
    UnitList& found_;
    UnitCollector collector_;
    const FindOptions& options_;
    std::array<char, MAX_REPLY_LEN> buffer_{};
    std::string row_;  // the reply read last as a row, its storage kept from reply to reply
    std::size_t repliesInPass_ = 0;
    long datagrams_ = 0;  // read in the run, replies or not
};

}  // namespace

FindResult FindUnits(Sockets& sockets, NetObserver& observer, UnitList& found,
                     const FindOptions& options) {
    EndpointSet endpoints(sockets, observer);
    switch (endpoints.Open(PROBE, options.interfaces)) {
        case EndpointSet::Opening::Open:
            break;
        case EndpointSet::Opening::FirstSocketFailed:
            return FindResult::Failed;
        case EndpointSet::Opening::QueryFailed:
            observer.ShowProblem(NetProblem::TcpIp);
            return FindResult::Failed;
        case EndpointSet::Opening::AllRefused:
            endpoints.ShowRefusal();
            return FindResult::Failed;
    }

    observer.BeginWaitCursor();
    observer.ShowFindProgress(0, options.passes * FIND_PROGRESS_STEP, FIND_PROGRESS_STEP);
    found.clear();
    const bool listened =
        Listener(sockets, endpoints, found, options).Listen(observer) != Listener::Heard::Error;
    if (!listened) {
        observer.ShowProblem(NetProblem::TcpIp);
    }
    endpoints.Close();
    observer.HideFindProgress();
    observer.EndWaitCursor();
    if (!listened) {
        return FindResult::Failed;
    }
    // Told after the run, so that the user sees the units of the other interfaces right after.
    endpoints.ShowRefusal();
    if (found.empty()) {
        observer.ShowProblem(NetProblem::NoUnits);
        return FindResult::NoUnits;
    }
    SortUnitRows(found);
    return FindResult::UnitsFound;
}

}  // namespace quernet
