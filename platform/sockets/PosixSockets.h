#pragma once
// The socket operations on the machine's own IPv4 stack.

#include <memory>
#include <vector>

#include "ErrorOr.h"
#include "ReadAhead.h"
#include "Sockets.h"

namespace quernet {

class PosixSockets final : public Sockets {
  public:
    bool Startup() override;
    SocketHandle Socket() override;
    bool SetNonBlocking(SocketHandle s) override;
    bool AllowBroadcast(SocketHandle s) override;
    std::optional<std::vector<LocalInterface>> InterfaceList(SocketHandle s) override;
    bool Bind(SocketHandle s, Ipv4Address address) override;
    long SendTo(SocketHandle s, std::string_view data, Ipv4Address to, std::uint16_t port) override;
    long RecvFrom(SocketHandle s, std::span<char> buffer, Ipv4Address& from) override;
    std::chrono::microseconds Now() const override;
    std::chrono::microseconds WaitReadable(std::span<const SocketHandle> sockets,
                                           std::chrono::microseconds timeout) override;
    void Close(SocketHandle s) override;
    int LastError() const override;

  private:
    void Failed(int error);
    /// Whether `done` succeeded; keeps its error number when not.
    bool Succeeded(const ErrorOr<>& done);

    /// What socket `s` read ahead, made on its first read.
    ReadAhead& ReadAheadOf(SocketHandle s);
    /// Whether socket `s` holds datagrams read ahead.
    bool HoldsReadAhead(SocketHandle s) const;

    /// errno of the last failed call, kept so that later calls cannot change it.
    int lastError_ = 0;
    /// By socket handle; a socket's goes when it is closed, so that one opened later with the
    /// same handle starts empty.
    std::vector<std::unique_ptr<ReadAhead>> readAhead_;
};

}  // namespace quernet
