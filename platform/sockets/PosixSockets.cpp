/*
 * Turns the results of the posix:: wrappers into the bools, sentinels and optionals that Sockets
 * promises, and parks the error number of a failure in lastError_ for LastError(). Receiving has a
 * layer of its own: RecvFrom hands out datagrams from a per-socket ReadAhead that the kernel fills
 * in batches. WaitReadable therefore has to ask those stores before it polls, and Close has to
 * drop the one of the socket it closes.
 */
#include "PosixSockets.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "InterfaceTable.h"
#include "PosixCalls.h"

namespace quernet {
namespace {

using std::chrono::microseconds;
using Clock = std::chrono::steady_clock;

/// Asked for on every socket so that a burst of replies waits in the kernel while a pass reads
/// the other endpoints; the kernel caps it at net.core.rmem_max.
constexpr int RECEIVE_BUFFER_BYTES = 8 * 1024 * 1024;

/// Never more than is left: rounded up, each early return would lengthen the caller's pause.
microseconds TimeLeft(Clock::time_point deadline) {
    // With 1500 ns left this gives 1 µs; 300 ns past the deadline floors to -1 µs, which max
    // raises to zero.
    return std::max(microseconds{0}, std::chrono::floor<microseconds>(deadline - Clock::now()));
}

}  // namespace

bool PosixSockets::Startup() {
    return true;
}

SocketHandle PosixSockets::Socket() {
    auto made = posix::Socket();
    if (!made) {
        Failed(made.Error());
        return INVALID_SOCKET;
    }
    const SocketHandle s = made.Value();
    if (const auto sized = posix::SetIntOption(s, SOL_SOCKET, SO_RCVBUF, RECEIVE_BUFFER_BYTES);
        !sized) {
        // The caller never learns this handle, so it must be closed here or the descriptor leaks.
        // The error number already sits in `sized`, where the close cannot change it.
        posix::Close(s);
        Failed(sized.Error());
        return INVALID_SOCKET;
    }
    return s;
}

bool PosixSockets::SetNonBlocking(SocketHandle s) {
    return Succeeded(posix::SetNonBlocking(s));
}

bool PosixSockets::AllowBroadcast(SocketHandle s) {
    return Succeeded(posix::SetIntOption(s, SOL_SOCKET, SO_BROADCAST, 1));
}

std::optional<std::vector<LocalInterface>> PosixSockets::InterfaceList(SocketHandle /*s*/) {
    const auto table = ReadInterfaceTable();
    if (!table) {
        Failed(table.Error());
        return std::nullopt;
    }
    // `choices` runs parallel to the table: choices[i] is the reason to leave out entry i, and
    // empty when the entry is to be used.
    const std::vector<std::optional<NotProbed>> choices = ChooseInterfaces(table.Value());
    std::vector<LocalInterface> interfaces;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // An empty choice never equals OverLimit. One entry over the limit fails the whole query,
        // and the interfaces gathered so far are dropped rather than returned as a partial list.
        if (choices[i] == NotProbed::OverLimit) {
            Failed(ENOBUFS);
            return std::nullopt;
        }
        if (!choices[i]) {
            interfaces.push_back(LocalInterface{table.Value()[i].name, *table.Value()[i].address});
        }
    }
    return interfaces;
}

bool PosixSockets::Bind(SocketHandle s, Ipv4Address address) {
    return Succeeded(posix::Bind(s, address, 0));
}

long PosixSockets::SendTo(SocketHandle s, std::string_view data, Ipv4Address to,
                          std::uint16_t port) {
    const auto sent = posix::SendTo(s, data, {to, port});
    if (!sent) {
        Failed(sent.Error());
        return SOCKET_ERROR;
    }
    return static_cast<long>(sent.Value());
}

long PosixSockets::RecvFrom(SocketHandle s, std::span<char> buffer, Ipv4Address& from) {
    const auto received = ReadAheadOf(s).Next(s, buffer);
    if (!received) {
        Failed(received.Error());
        return SOCKET_ERROR;
    }
    // Written only after a success, since callers rely on `from` being left alone when nothing
    // waits.
    from = received.Value().from.address;
    return static_cast<long>(received.Value().length);
}

std::chrono::microseconds PosixSockets::Now() const {
    return std::chrono::floor<microseconds>(Clock::now().time_since_epoch());
}

std::chrono::microseconds PosixSockets::WaitReadable(std::span<const SocketHandle> sockets,
                                                     std::chrono::microseconds timeout) {
    // Datagrams already taken from the kernel no longer make their descriptor readable, so a poll
    // could sleep through the pause while they wait here. None of the pause has been used, so all
    // of it is returned.
    if (std::any_of(sockets.begin(), sockets.end(),
                    [this](SocketHandle s) { return HoldsReadAhead(s); })) {
        return timeout;
    }
    const Clock::time_point deadline = Clock::now() + timeout;
    std::vector<pollfd> fds;
    fds.reserve(sockets.size());
    for (const SocketHandle s : sockets) {
        fds.push_back(pollfd{s, POLLIN, 0});
    }
    const auto ready = posix::Poll(fds, deadline);
    if (!ready) {
        // The pause must last even when the sockets cannot be watched.
        std::this_thread::sleep_until(deadline);
        return microseconds{0};
    }
    // A datagram 20 ms into a 50 ms pause returns just under 30 ms; no ready socket means that the
    // pause has run out.
    return ready.Value() > 0 ? TimeLeft(deadline) : microseconds{0};
}

void PosixSockets::Close(SocketHandle s) {
    // A socket that was never read from may lie beyond the end of the vector and has nothing to
    // drop.
    if (static_cast<std::size_t>(s) < readAhead_.size()) {
        readAhead_[static_cast<std::size_t>(s)].reset();
    }
    posix::Close(s);
}

int PosixSockets::LastError() const {
    return lastError_;
}

void PosixSockets::Failed(int error) {
    lastError_ = error;
}

ReadAhead& PosixSockets::ReadAheadOf(SocketHandle s) {
    const auto index = static_cast<std::size_t>(s);
    if (index >= readAhead_.size()) {
        // The handle is the index, so it must not be negative: handle 7 grows the vector to 8
        // entries, with null pointers for those not read yet. Growing moves only the pointers, so
        // references to existing stores stay valid.
        readAhead_.resize(index + 1);
    }
    if (!readAhead_[index]) {
        readAhead_[index] = std::make_unique<ReadAhead>();
    }
    return *readAhead_[index];
}

bool PosixSockets::HoldsReadAhead(SocketHandle s) const {
    const auto index = static_cast<std::size_t>(s);
    return index < readAhead_.size() && readAhead_[index] && readAhead_[index]->Holds();
}

bool PosixSockets::Succeeded(const ErrorOr<>& done) {
    // A success leaves lastError_ as it was.
    if (!done) {
        Failed(done.Error());
    }
    return static_cast<bool>(done);
}

}  // namespace quernet
