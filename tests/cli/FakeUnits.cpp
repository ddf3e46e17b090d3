/*
 * Passes sends to the fake sockets and plays the units' side of the exchange. SendTo hands a probe
 * to HearProbe, which queues replies built by ReplyOf, and other data to HearCommand, which
 * changes the matching entry of `units`, so later replies show the new settings. Both consult
 * restartEnds_, which HearCommand fills, against the fake's clock.
 */
#include "FakeUnits.h"

#include <sstream>

#include "DottedAddress.h"
#include "UnitProtocol.h"
#include "UnitReplies.h"

namespace quernet::test {
namespace {

/// An address of a command, as the unit will report it.
std::string Unpadded(const std::string& text) {
    // Text that does not parse is kept as it came, so a malformed address still shows up in the
    // reply.
    const auto address = ParseUnitAddress(text);
    return address ? DottedAddress(*address) : text;
}

}  // namespace

std::string FakeUnits::ReplyOf(const Unit& unit) {
    const auto field = [](std::string text) {
        text.resize(15, ' ');
        return text;
    };
    return unit.id + ' ' + (unit.dhcp ? '1' : '0') + ' ' + field(unit.ip) + ' ' +
           field(unit.netmask) + ' ' + field(unit.gateway) + " Name" +
           (unit.second ? SECOND_INTERFACE : FIRST_INTERFACE);
}

FakeUnits::Unit FakeUnits::At(const std::string& id, const std::string& ip, bool second) {
    Unit unit;
    unit.id = id;
    unit.ip = ip;
    unit.gateway = second ? "0.0.0.0" : "10.0.0.254";
    unit.second = second;
    return unit;
}

std::vector<std::string> FakeUnits::Commands() const {
    std::vector<std::string> commands;
    for (const FakeSockets::Sent& sent : fake_.sent) {
        if (sent.data != PROBE) {
            commands.push_back(sent.data);
        }
    }
    return commands;
}

long FakeUnits::SendTo(SocketHandle s, std::string_view data, Ipv4Address to, std::uint16_t port) {
    const std::size_t before = fake_.sent.size();
    const long result = fake_.SendTo(s, data, to, port);
    // The size check comes first because it keeps back() from being called on an empty log.
    const bool heard = fake_.sent.size() > before && result == static_cast<long>(data.size()) &&
                       fake_.sent.back().from == fake_.interfaces.front().address;
    if (heard && data == PROBE) {
        HearProbe();
    } else if (heard) {
        HearCommand(data);
    }
    return result;
}

void FakeUnits::HearProbe() {
    for (Unit& unit : units) {
        // A probe that falls in a restart does not use up probesToLose.
        if (Restarting(unit) || unit.silent) {
            continue;
        }
        if (unit.probesToLose > 0) {
            --unit.probesToLose;
            continue;
        }
        fake_.Queue(0, ReplyOf(unit), REPLY_DELAY + unit.answersLate, host_);
    }
}

void FakeUnits::HearCommand(std::string_view command) {
    std::istringstream words{std::string(command)};
    std::string id;
    std::string kind;
    words >> id >> kind;
    for (Unit& unit : units) {
        // Kind "6" reaches only the entry of the second interface; other kinds reach the first.
        if (unit.id != id || unit.second != (kind == "6") || Restarting(unit)) {
            continue;
        }
        if (unit.commandsToLose > 0) {
            --unit.commandsToLose;
            continue;
        }
        // Recorded before the deaf check, so a deaf unit still shows when it heard a command,
        // while a lost one leaves no time here.
        unit.commands.push_back(fake_.Now());
        if (unit.deaf) {
            continue;
        }
        std::string dhcp = "0";
        if (kind == "5") {
            words >> dhcp;
        }
        unit.dhcp = dhcp == "1";
        // With DHCP on, the old addresses stay in place. Only kind "5" carries a gateway, so kind
        // "6" leaves it unchanged.
        if (!unit.dhcp) {
            std::string ip;
            std::string netmask;
            words >> ip >> netmask;
            unit.ip = Unpadded(ip);
            unit.netmask = Unpadded(netmask);
            if (kind == "5") {
                std::string gateway;
                words >> gateway;
                unit.gateway = Unpadded(gateway);
            }
        }
        // Keyed by ID, so a command to one interface silences both entries of that unit.
        restartEnds_[id] = fake_.Now() + RESTART;
        unit.silent = unit.silentAfterCommand;
    }
}

bool FakeUnits::Restarting(const Unit& unit) const {
    const auto end = restartEnds_.find(unit.id);
    // The end is exclusive: after a command at 0 ms the unit answers again at exactly 1000 ms.
    return end != restartEnds_.end() && fake_.Now() < end->second;
}

}  // namespace quernet::test
