#pragma once
// A scripted socket layer for tests: interface lists, failures of chosen calls, datagrams that
// arrive at chosen moments of a clock of its own, and a record of every call.

#include <map>
#include <string>
#include <utility>

#include "Sockets.h"

namespace quernet {

/// 10.0.0.1 as Ipv4(10, 0, 0, 1).
constexpr Ipv4Address Ipv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return (Ipv4Address{a} << 24) | (Ipv4Address{b} << 16) | (Ipv4Address{c} << 8) | Ipv4Address{d};
}

class FakeSockets final : public Sockets {
  public:
    /// The calls a test can make fail.
    enum class Call {
        Socket,
        SetNonBlocking,
        AllowBroadcast,
        InterfaceList,
        Bind,
        SendTo,
        RecvFrom
    };

    struct Sent {
        SocketHandle socket;
        Ipv4Address from;  // the address the socket is bound to, 0 when unbound
        std::string data;
        Ipv4Address to;
        std::uint16_t port;
        long result;  // what SendTo returned
    };

    // Script.

    /// What Startup() answers.
    bool startupSucceeds = true;
    /// What InterfaceList() answers; more than MAX_INTERFACES fails as the real query does.
    std::vector<LocalInterface> interfaces;

    /// The nth call of `call` (counted from 1 over the fake's life) fails with `error`.
    void Fail(Call call, int nth, int error);
    /// The nth SendTo reports only `bytes` sent.
    void ShortSend(int nth, long bytes);
    /// A datagram from `from` for the socket bound to interfaces[endpoint], arriving `delay`
    /// after Now(). Datagrams that have arrived at a socket are lost when it is closed.
    void Queue(std::size_t endpoint, std::string datagram, std::chrono::microseconds delay = {},
               Ipv4Address from = 0);

    // Record.

    /// Every call in order: "startup", "socket 3", "nonblocking 3", "broadcast 3",
    /// "interfaces 3", "bind 3 10.0.0.1", "sendto 3 10.0.0.1 -> 255.255.255.255:8001 [0 1 ]",
    /// "recvfrom 3 12" (the datagram's length), "recvfrom 3 would block",
    /// "wait 3,4 100ms left 0ms" (times that are not whole milliseconds in microseconds: "wait
    /// 200us left 0ms"), "close 3"; a failed call ends in " failed <error>", a short
    /// send in " short <bytes>". Tests may add lines of their own (an observer's boxes) to see
    /// the order of both.
    std::vector<std::string> log;
    /// Every SendTo that was not scripted to fail, in order.
    std::vector<Sent> sent;

    /// The lines of the log that begin with the word `word` ("socket", "wait", ...), in order.
    std::vector<std::string> Lines(std::string_view word) const;
    /// Every socket made, in order.
    const std::vector<SocketHandle>& Made() const { return made_; }
    /// Sockets made and not yet closed.
    std::vector<SocketHandle> OpenSockets() const;
    /// The fake's clock: only WaitReadable moves it on.
    std::chrono::microseconds Now() const override { return now_; }

    // Sockets.

    bool Startup() override;
    SocketHandle Socket() override;
    bool SetNonBlocking(SocketHandle s) override;
    bool AllowBroadcast(SocketHandle s) override;
    std::optional<std::vector<LocalInterface>> InterfaceList(SocketHandle s) override;
    bool Bind(SocketHandle s, Ipv4Address address) override;
    long SendTo(SocketHandle s, std::string_view data, Ipv4Address to, std::uint16_t port) override;
    long RecvFrom(SocketHandle s, std::span<char> buffer, Ipv4Address& from) override;
    /// Returns at once: with all of `pause` left when a datagram already waits, else after
    /// moving the clock to the next arrival on `sockets` (with the rest left) or by `pause`.
    std::chrono::microseconds WaitReadable(std::span<const SocketHandle> sockets,
                                           std::chrono::microseconds pause) override;
    void Close(SocketHandle s) override;
    int LastError() const override { return lastError_; }

  private:
    struct Datagram {
        std::size_t endpoint;
        std::string bytes;
        std::chrono::microseconds arrival;
        Ipv4Address from;
    };
    struct SocketState {
        bool open = true;
        Ipv4Address boundTo = 0;
        std::optional<std::size_t> endpoint;  // index into interfaces, once bound to one
    };
    struct Outcome {
        int error;   // the call fails with this, unless 0
        long bytes;  // else a send reports this many bytes
    };

    /// The scripted outcome of this use of `call`, if any; counts the use.
    std::optional<Outcome> Scripted(Call call);
    /// A failed call: records the error and ends the log line with it.
    void Failed(std::string line, int error);
    /// A call on socket `s` that does nothing but succeed or fail: logs `line` either way.
    bool SetOption(Call call, SocketHandle s, const std::string& line);
    /// The open socket `s`, or nullptr after logging `line` as failed with EBADF.
    SocketState* Open(SocketHandle s, const std::string& line);
    /// The first datagram that has arrived at `s`, or queued_.end().
    std::vector<Datagram>::iterator Waiting(const SocketState& s);

    std::map<Call, int> uses_;
    std::map<std::pair<Call, int>, Outcome> script_;
    std::vector<Datagram> queued_;  // in order of arrival
    std::map<SocketHandle, SocketState> sockets_;
    std::vector<SocketHandle> made_;
    SocketHandle next_ = 3;
    std::chrono::microseconds now_{0};
    int lastError_ = 0;
};

}  // namespace quernet
