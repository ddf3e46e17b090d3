/*
 * Simulates UDP sockets, their network and their clock, so that tests of socket code run without
 * waiting. Queue puts datagrams on a timeline, WaitReadable moves now_ along it, and RecvFrom
 * hands out what has arrived by then. A datagram belongs to an endpoint, the index of an
 * interface, and reaches a socket once Bind has tied the socket to that interface's address. Fail
 * and ShortSend script the outcome of a numbered call, which Scripted looks up, while the log
 * records successes and failures in the order they happen.
 */
#include "FakeSockets.h"

#include <algorithm>
#include <iterator>

#include "DottedAddress.h"

namespace quernet {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

/// "100ms", or "200us" for a time that is not a whole number of milliseconds.
std::string TimeText(microseconds t) {
    // 2000us reads "2ms", while 1500us stays "1500us".
    if (t % milliseconds{1} == microseconds{0}) {
        return std::to_string(std::chrono::duration_cast<milliseconds>(t).count()) + "ms";
    }
    return std::to_string(t.count()) + "us";
}

}  // namespace

// Counting starts at 1 and is separate for each kind of call. Scripting the same call and number
// again replaces the earlier outcome, a ShortSend included, since both share one table.
void FakeSockets::Fail(Call call, int nth, int error) {
    script_[{call, nth}] = Outcome{error, 0};
}

void FakeSockets::ShortSend(int nth, long bytes) {
    // Error 0 tells SendTo to report this byte count instead of failing.
    script_[{Call::SendTo, nth}] = Outcome{0, bytes};
}

void FakeSockets::Queue(std::size_t endpoint, std::string datagram, microseconds delay,
                        Ipv4Address from) {
    // The delay counts from the simulated present, not from the start of the test.
    const microseconds arrival = now_ + delay;
    // upper_bound places a datagram behind those with the same arrival, so ties are received in
    // the order they were queued. The searches in WaitReadable and Waiting rely on this order.
    const auto after =
        std::upper_bound(queued_.begin(), queued_.end(), arrival,
                         [](microseconds t, const Datagram& d) { return t < d.arrival; });
    queued_.insert(after, Datagram{endpoint, std::move(datagram), arrival, from});
}

std::vector<std::string> FakeSockets::Lines(std::string_view word) const {
    std::vector<std::string> lines;
    std::copy_if(log.begin(), log.end(), std::back_inserter(lines), [&](const std::string& line) {
        // Matches the whole first word: "send" does not find "sendto 3", while "startup" finds
        // "startup failed" too.
        return line.starts_with(word) && (line.size() == word.size() || line[word.size()] == ' ');
    });
    return lines;
}

std::vector<SocketHandle> FakeSockets::OpenSockets() const {
    std::vector<SocketHandle> open;
    for (const auto& [handle, state] : sockets_) {
        if (state.open) {
            open.push_back(handle);
        }
    }
    return open;
}

bool FakeSockets::Startup() {
    log.emplace_back(startupSucceeds ? "startup" : "startup failed");
    return startupSucceeds;
}

SocketHandle FakeSockets::Socket() {
    if (const auto outcome = Scripted(Call::Socket)) {
        Failed("socket", outcome->error);
        return INVALID_SOCKET;
    }
    // Numbers only go up, so a closed handle is not given out again and a late use of it fails
    // with EBADF.
    const SocketHandle s = next_++;
    sockets_[s] = SocketState{};
    made_.push_back(s);
    log.push_back("socket " + std::to_string(s));
    return s;
}

bool FakeSockets::SetNonBlocking(SocketHandle s) {
    return SetOption(Call::SetNonBlocking, s, "nonblocking " + std::to_string(s));
}

bool FakeSockets::AllowBroadcast(SocketHandle s) {
    return SetOption(Call::AllowBroadcast, s, "broadcast " + std::to_string(s));
}

std::optional<std::vector<LocalInterface>> FakeSockets::InterfaceList(SocketHandle s) {
    const std::string line = "interfaces " + std::to_string(s);
    // Checked before the script: a call on a closed or unknown socket does not use up a scripted
    // number.
    if (Open(s, line) == nullptr) {
        return std::nullopt;
    }
    if (const auto outcome = Scripted(Call::InterfaceList)) {
        Failed(line, outcome->error);
        return std::nullopt;
    }
    if (interfaces.size() > MAX_INTERFACES) {
        Failed(line, ENOBUFS);
        return std::nullopt;
    }
    log.push_back(line);
    return interfaces;
}

bool FakeSockets::Bind(SocketHandle s, Ipv4Address address) {
    const std::string line = "bind " + std::to_string(s) + ' ' + DottedAddress(address);
    SocketState* state = Open(s, line);
    if (state == nullptr) {
        return false;
    }
    if (const auto outcome = Scripted(Call::Bind)) {
        Failed(line, outcome->error);
        return false;
    }
    // A bound address of 0 counts as unbound; once another is set, a further bind fails with
    // EINVAL.
    if (state->boundTo != 0) {
        Failed(line, EINVAL);
        return false;
    }
    state->boundTo = address;
    const auto found =
        std::find_if(interfaces.begin(), interfaces.end(),
                     [address](const LocalInterface& i) { return i.address == address; });
    // The position in the interface list becomes the endpoint that Queue addresses. An address not
    // in the list still binds, but leaves the endpoint as it was.
    if (found != interfaces.end()) {
        state->endpoint = static_cast<std::size_t>(found - interfaces.begin());
    }
    log.push_back(line);
    return true;
}

long FakeSockets::SendTo(SocketHandle s, std::string_view data, Ipv4Address to,
                         std::uint16_t port) {
    std::string line = "sendto " + std::to_string(s);
    const SocketState* state = Open(s, line);
    if (state == nullptr) {
        return SOCKET_ERROR;
    }
    line += ' ' + DottedAddress(state->boundTo) + " -> " + DottedAddress(to) + ':' +
            std::to_string(port) + " [" + std::string(data) + ']';
    long result = static_cast<long>(data.size());
    if (const auto outcome = Scripted(Call::SendTo)) {
        if (outcome->error != 0) {
            Failed(line, outcome->error);
            return SOCKET_ERROR;
        }
        result = outcome->bytes;
        line += " short " + std::to_string(result);
    }
    // A short send is recorded with its full data and the smaller result; a failed one appears in
    // the log alone.
    sent.push_back(Sent{s, state->boundTo, std::string(data), to, port, result});
    log.push_back(line);
    return result;
}

long FakeSockets::RecvFrom(SocketHandle s, std::span<char> buffer, Ipv4Address& from) {
    const std::string line = "recvfrom " + std::to_string(s);
    const SocketState* state = Open(s, line);
    if (state == nullptr) {
        return SOCKET_ERROR;
    }
    if (const auto outcome = Scripted(Call::RecvFrom)) {
        Failed(line, outcome->error);
        return SOCKET_ERROR;
    }
    const auto waiting = Waiting(*state);
    if (waiting == queued_.end()) {
        lastError_ = SOCKET_WOULD_BLOCK;
        log.push_back(line + " would block");
        return SOCKET_ERROR;
    }
    // Taken out before the erase, which invalidates the iterator.
    const std::string bytes = std::move(waiting->bytes);
    from = waiting->from;
    queued_.erase(waiting);
    // Copies no more than fits but returns the full length: 10 bytes into a buffer of 4 store 4,
    // return 10 and lose the rest.
    std::copy_n(bytes.begin(), std::min(bytes.size(), buffer.size()), buffer.begin());
    log.push_back(line + ' ' + std::to_string(bytes.size()));
    return static_cast<long>(bytes.size());
}

// Returns what is left of the pause when a datagram for a watched socket ends it early, else 0.
// Closed or unknown sockets appear in the log line but cannot wake the wait.
std::chrono::microseconds FakeSockets::WaitReadable(std::span<const SocketHandle> sockets,
                                                    std::chrono::microseconds pause) {
    std::string line = "wait";
    std::vector<const SocketState*> watched;
    for (const SocketHandle s : sockets) {
        line += (watched.empty() ? " " : ",") + std::to_string(s);
        const auto it = sockets_.find(s);
        if (it != sockets_.end() && it->second.open) {
            watched.push_back(&it->second);
        }
    }
    line += ' ' + TimeText(pause);
    const auto arrivesAt = [&](const Datagram& d) {
        return std::any_of(watched.begin(), watched.end(),
                           [&](const SocketState* w) { return w->endpoint == d.endpoint; });
    };
    microseconds left{0};
    // A pause of 0 leaves the clock alone and returns 0, even with a datagram waiting.
    if (pause > microseconds{0}) {
        // queued_ is in order of arrival: the first one for a watched socket decides.
        const auto next = std::find_if(queued_.begin(), queued_.end(), arrivesAt);
        // At 100ms with a pause of 50ms, an arrival at 130ms sets the clock to 130ms and leaves
        // 20ms. One that came at 90ms leaves the clock at 100ms and all 50ms, as max keeps time
        // from running backwards. An arrival at exactly 150ms uses the whole pause and leaves 0,
        // yet RecvFrom can then take it.
        if (next != queued_.end() && next->arrival < now_ + pause) {
            const microseconds woke = std::max(now_, next->arrival);
            left = pause - (woke - now_);
            now_ = woke;
        } else {
            now_ += pause;
        }
    }
    log.push_back(line + " left " + TimeText(left));
    return left;
}

void FakeSockets::Close(SocketHandle s) {
    const std::string line = "close " + std::to_string(s);
    SocketState* state = Open(s, line);
    if (state == nullptr) {
        return;
    }
    state->open = false;
    // Drops what has already arrived for the endpoint, unread. Datagrams still to come stay
    // queued, so a socket bound later to the same address can receive them.
    std::erase_if(queued_, [&](const Datagram& d) {
        return d.endpoint == state->endpoint && d.arrival <= now_;
    });
    log.push_back(line);
}

std::optional<FakeSockets::Outcome> FakeSockets::Scripted(Call call) {
    // The count goes up on each call, scripted or not, so that numbers match the order of calls.
    const auto found = script_.find({call, ++uses_[call]});
    if (found == script_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void FakeSockets::Failed(std::string line, int error) {
    lastError_ = error;
    log.push_back(std::move(line) + " failed " + std::to_string(error));
}

bool FakeSockets::SetOption(Call call, SocketHandle s, const std::string& line) {
    if (Open(s, line) == nullptr) {
        return false;
    }
    if (const auto outcome = Scripted(call)) {
        Failed(line, outcome->error);
        return false;
    }
    log.push_back(line);
    return true;
}

// Logs the EBADF failure itself under the caller's line, so callers just return their own failure
// value on null.
FakeSockets::SocketState* FakeSockets::Open(SocketHandle s, const std::string& line) {
    const auto found = sockets_.find(s);
    if (found == sockets_.end() || !found->second.open) {
        Failed(line, EBADF);
        return nullptr;
    }
    return &found->second;
}

std::vector<FakeSockets::Datagram>::iterator FakeSockets::Waiting(const SocketState& s) {
    // The first match is the earliest arrival, since the queue is sorted; datagrams due later than
    // now_ stay invisible.
    return std::find_if(queued_.begin(), queued_.end(), [&](const Datagram& d) {
        return d.endpoint == s.endpoint && d.arrival <= now_;
    });
}

}  // namespace quernet
