#pragma once
// Units on the fake sockets, for the tests of set, apply and their delivery engine: they answer
// each probe sent from the first interface and take the commands sent from it, restart after a
// command as units do, and can be told to lose probes and commands. Every call goes on to the
// fake sockets, which keep the log and the clock.

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "FakeSockets.h"

namespace quernet::test {

class FakeUnits final : public Sockets {
  public:
    struct Unit {
        std::string id;
        bool dhcp = false;
        std::string ip;
        std::string netmask = "255.255.255.0";
        std::string gateway = "0.0.0.0";
        bool second = false;  // this entry is the second interface (Idx "2") of unit `id`
        bool deaf = false;    // answers, and carries out no command
        bool silentAfterCommand = false;  // answers no probe once it has carried out a command
        int probesToLose = 0;
        std::chrono::milliseconds answersLate{0};  // beyond REPLY_DELAY
        int commandsToLose = 0;
        // Record: the times (on the fake's clock) at which it heard its commands.
        std::vector<std::chrono::microseconds> commands;
        bool silent = false;
    };

    /// How long a unit is silent after a command; its replies follow a probe after REPLY_DELAY.
    static constexpr std::chrono::milliseconds RESTART{1000};
    static constexpr std::chrono::milliseconds REPLY_DELAY{10};

    /// The units answer from `host` on the segment of `fake.interfaces[0]`.
    FakeUnits(FakeSockets& fake, Ipv4Address host) : fake_(fake), host_(host) {}

    std::vector<Unit> units;

    /// The reply `unit` sends to a probe.
    static std::string ReplyOf(const Unit& unit);
    /// `id` at `ip`/24 with gateway 10.0.0.254; a second interface has none.
    static Unit At(const std::string& id, const std::string& ip, bool second = false);

    /// Every datagram sent that is not a probe, in order: each command once per interface.
    std::vector<std::string> Commands() const;
    /// How many probes were sent, on every interface.
    std::size_t Probes() const { return fake_.sent.size() - Commands().size(); }

    bool Startup() override { return fake_.Startup(); }
    SocketHandle Socket() override { return fake_.Socket(); }
    bool SetNonBlocking(SocketHandle s) override { return fake_.SetNonBlocking(s); }
    bool AllowBroadcast(SocketHandle s) override { return fake_.AllowBroadcast(s); }
    std::optional<std::vector<LocalInterface>> InterfaceList(SocketHandle s) override {
        return fake_.InterfaceList(s);
    }
    bool Bind(SocketHandle s, Ipv4Address address) override { return fake_.Bind(s, address); }
    long SendTo(SocketHandle s, std::string_view data, Ipv4Address to, std::uint16_t port) override;
    long RecvFrom(SocketHandle s, std::span<char> buffer, Ipv4Address& from) override {
        return fake_.RecvFrom(s, buffer, from);
    }
    std::chrono::microseconds WaitReadable(std::span<const SocketHandle> sockets,
                                           std::chrono::microseconds pause) override {
        return fake_.WaitReadable(sockets, pause);
    }
    std::chrono::microseconds Now() const override { return fake_.Now(); }
    void Close(SocketHandle s) override { fake_.Close(s); }
    int LastError() const override { return fake_.LastError(); }

  private:
    void HearProbe();
    void HearCommand(std::string_view command);
    bool Restarting(const Unit& unit) const;

    FakeSockets& fake_;
    Ipv4Address host_;
    std::map<std::string, std::chrono::microseconds> restartEnds_;  // by ID
};

}  // namespace quernet::test
