#include "ArpProbes.h"

#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <compare>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ArpPacket.h"
#include "InterfaceTable.h"
#include "OwnedFd.h"
#include "PosixCalls.h"

namespace quernet {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array<std::uint8_t, 6> BROADCAST_MAC{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

/// Probes per address. RFC 5227 has a host send three, one to two seconds apart, and listen for
/// two seconds after the last (and wait up to a second first, so that hosts powered on together
/// do not probe in step, which one program probing for others has no need of). Scaled to the
/// caller's wait, two keep that shape: the second a third of the way in, then two thirds to
/// listen. A host that missed the first probe, or whose answer was lost, has a second chance.
constexpr int PROBES = 2;
/// Probes sent in one call, and between two reads of what has come: the answers to thousands of
/// probes must not pile up in a socket buffer that holds a few hundred.
constexpr std::size_t SENDS_PER_READ = 64;
static_assert(SENDS_PER_READ <= posix::MAX_BATCH);
/// Asked for each socket; the kernel grants what net.core.rmem_max allows.
constexpr int RECEIVE_BUFFER = 1 << 20;
/// How long a send that found the interface's queue full waits before it is tried again.
constexpr std::chrono::milliseconds RETRY_PAUSE{1};
/// An ARP packet fits with room to spare; anything longer is not one.
constexpr std::size_t FRAME_BUFFER = 128;

using InterfaceTable = ErrorOr<std::vector<InterfaceEntry>>;

/// 0 when the link of interface `name` works by `table` (up, with carrier), else why a probe sent
/// on it would go unheard: the kernel drops a frame sent on a link without carrier without an
/// error, and its probes would come back unanswered as if the address were free.
int LinkError(const std::string& name, const InterfaceTable& table) {
    if (!table) {
        return table.Error();
    }
    const auto entry = std::find_if(
        table.Value().begin(), table.Value().end(),
        [&](const InterfaceEntry& e) { return e.name == name && !e.address.has_value(); });
    if (entry == table.Value().end()) {
        return ENODEV;
    }
    return entry->state.up && entry->state.carrier ? 0 : ENETDOWN;
}

struct Interface {
    std::string name;
    OwnedFd socket;
    int index = 0;
    MacAddress own;
    std::optional<ProbeAnswer> unprobed;  // what each of its targets gets instead of a probe
    int sendError = 0;                    // no more probes go out on it after a send failed
    int receiveError = 0;                 // no more answers are read from it after this
};

/// One address probed on one interface: the targets that name both share it.
struct Probe {
    std::size_t interface;  // into ProbeRun::interfaces_
    Ipv4Address address;
    bool sent = false;
    int error = 0;  // of the last send that failed
    std::optional<MacAddress> holder;

    /// A probe not yet sent; also the key a probe is looked up by.
    static Probe Of(std::size_t interface, Ipv4Address address) {
        return Probe{interface, address, false, 0, std::nullopt};
    }

    // Ordered, and the same, by what they probe.
    friend auto operator<=>(const Probe& a, const Probe& b) {
        return std::pair(a.interface, a.address) <=> std::pair(b.interface, b.address);
    }
    friend bool operator==(const Probe& a, const Probe& b) { return std::is_eq(a <=> b); }
};

class ProbeRun {
  public:
    explicit ProbeRun(std::span<const ProbeTarget> targets);
    ProbeReport Run(std::chrono::milliseconds wait);

  private:
    /// Opens the socket of `interface`, or says in `unprobed` why it gets none; false when
    /// this process may not open one at all.
    static bool Open(Interface& interface, const InterfaceTable& table);
    /// One probe for each address that has no holder yet.
    void SendRound(Clock::time_point deadline);
    /// Sends `batch`, probes on one interface, SENDS_PER_READ at most.
    void Send(std::span<Probe* const> batch, Clock::time_point deadline);
    /// Reads answers as they come until `until`.
    void Listen(Clock::time_point until);
    /// Reads every answer waiting on interface `index`.
    void Read(std::size_t index);
    void ReadAll();
    ProbeAnswer AnswerOf(const Probe& probe) const;

    std::vector<Interface> interfaces_;
    std::vector<MacAddress> probingFrom_;  // the hardware address of each interface probed on
    std::vector<Probe> probes_;            // sorted, one per distinct (interface, address)
    std::vector<std::size_t> probeOf_;     // for each target, its probe
    int listenError_ = 0;                  // the wait for answers itself failed
};

ProbeRun::ProbeRun(std::span<const ProbeTarget> targets) {
    std::map<std::string, std::size_t, std::less<>> interfaceOf;
    std::vector<Probe> ofTarget;
    ofTarget.reserve(targets.size());
    for (const ProbeTarget& target : targets) {
        const auto [at, added] = interfaceOf.try_emplace(target.interface, interfaces_.size());
        if (added) {
            interfaces_.emplace_back().name = target.interface;
        }
        ofTarget.push_back(Probe::Of(at->second, target.address));
    }
    probes_ = ofTarget;
    std::sort(probes_.begin(), probes_.end());
    probes_.erase(std::unique(probes_.begin(), probes_.end()), probes_.end());
    probeOf_.reserve(ofTarget.size());
    for (const Probe& probe : ofTarget) {
        probeOf_.push_back(static_cast<std::size_t>(
            std::lower_bound(probes_.begin(), probes_.end(), probe) - probes_.begin()));
    }
}

ProbeReport ProbeRun::Run(std::chrono::milliseconds wait) {
    const InterfaceTable table = ReadInterfaceTable();
    for (Interface& interface : interfaces_) {
        if (!Open(interface, table)) {
            return ProbeReport{Probing::NotPermitted, {}};
        }
    }
    for (const Interface& interface : interfaces_) {
        if (!interface.unprobed) {
            probingFrom_.push_back(interface.own);
        }
    }
    if (!probingFrom_.empty()) {
        const Clock::time_point start = Clock::now();
        const Clock::time_point deadline = start + wait;
        for (int round = 0; round < PROBES; ++round) {
            Listen(start + wait * round / (PROBES + 1));
            SendRound(deadline);
        }
        Listen(deadline);
    }
    ProbeReport report{Probing::Done, {}};
    report.answers.reserve(probeOf_.size());
    for (const std::size_t probe : probeOf_) {
        report.answers.push_back(AnswerOf(probes_[probe]));
    }
    return report;
}

bool ProbeRun::Open(Interface& interface, const InterfaceTable& table) {
    const auto failed = [&](int error) {
        interface.unprobed = ProbeAnswer{ProbeOutcome::Failed, {}, error};
        interface.socket = OwnedFd();
        return true;
    };
    const auto index = posix::InterfaceIndex(interface.name);
    if (!index) {
        if (index.Error() != ENODEV) {
            return failed(index.Error());
        }
        interface.unprobed = ProbeAnswer{ProbeOutcome::NoSuchInterface, {}, 0};
        return true;
    }
    interface.index = index.Value();
    const auto fd = posix::PacketSocket(ETH_P_ARP);
    if (!fd) {
        return fd.Error() == EPERM ? false : failed(fd.Error());
    }
    interface.socket = OwnedFd(fd.Value());
    if (const auto bound = posix::BindToInterface(fd.Value(), interface.index, ETH_P_ARP); !bound) {
        return failed(bound.Error());
    }
    const auto endpoint = posix::LinkBoundTo(fd.Value());
    if (!endpoint) {
        return failed(endpoint.Error());
    }
    if (endpoint.Value().hardwareType != ARPHRD_ETHER ||
        endpoint.Value().addressLength != interface.own.octets.size()) {
        interface.unprobed = ProbeAnswer{ProbeOutcome::NoArp, {}, 0};
        interface.socket = OwnedFd();
        return true;
    }
    if (const int error = LinkError(interface.name, table); error != 0) {
        return failed(error);
    }
    std::copy_n(endpoint.Value().address.begin(), interface.own.octets.size(),
                interface.own.octets.begin());
    // Without the larger buffer the default one still holds a few hundred answers, read while
    // the probes go out, and the second probe makes good what it could not hold.
    static_cast<void>(posix::SetIntOption(fd.Value(), SOL_SOCKET, SO_RCVBUF, RECEIVE_BUFFER));
    return true;
}

void ProbeRun::SendRound(Clock::time_point deadline) {
    std::vector<Probe*> batch;
    batch.reserve(SENDS_PER_READ);
    const auto send = [&] {
        Send(batch, deadline);
        batch.clear();
        ReadAll();
    };
    for (Probe& probe : probes_) {
        if (probe.holder) {
            continue;
        }
        if (!batch.empty() && batch.front()->interface != probe.interface) {
            send();
        }
        batch.push_back(&probe);
        if (batch.size() == SENDS_PER_READ) {
            send();
        }
    }
    if (!batch.empty()) {
        send();
    }
}

void ProbeRun::Send(std::span<Probe* const> batch, Clock::time_point deadline) {
    Interface& interface = interfaces_[batch.front()->interface];
    if (interface.unprobed || interface.sendError != 0) {
        return;
    }
    std::array<std::uint8_t, SENDS_PER_READ * ARP_PACKET_LEN> frames{};
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const auto bytes = ArpBytes(ArpProbe(interface.own, batch[i]->address));
        std::copy(bytes.begin(), bytes.end(), frames.begin() + i * ARP_PACKET_LEN);
    }
    // From the first probe that has not gone.
    for (std::size_t done = 0; done < batch.size();) {
        const auto sent = posix::SendBatchToLink(
            interface.socket.Fd(),
            std::span(frames).first(batch.size() * ARP_PACKET_LEN).subspan(done * ARP_PACKET_LEN),
            ARP_PACKET_LEN, interface.index, ETH_P_ARP, BROADCAST_MAC);
        if (sent) {
            for (Probe* probe : batch.subspan(done, sent.Value())) {
                probe->sent = true;
            }
            done += sent.Value();
            continue;
        }
        for (Probe* probe : batch.subspan(done)) {
            probe->error = sent.Error();
        }
        const bool queueFull =
            sent.Error() == EAGAIN || sent.Error() == EWOULDBLOCK || sent.Error() == ENOBUFS;
        if (!queueFull) {
            interface.sendError = sent.Error();
            return;
        }
        if (Clock::now() >= deadline) {
            return;
        }
        Listen(std::min(Clock::now() + RETRY_PAUSE, deadline));
    }
}

void ProbeRun::Listen(Clock::time_point until) {
    std::vector<pollfd> fds;
    std::vector<std::size_t> watched;
    for (std::size_t i = 0; i < interfaces_.size(); ++i) {
        const Interface& interface = interfaces_[i];
        if (interface.socket.IsOpen() && interface.receiveError == 0) {
            fds.push_back(pollfd{interface.socket.Fd(), POLLIN, 0});
            watched.push_back(i);
        }
    }
    while (listenError_ == 0) {
        const auto ready = posix::Poll(fds, until);
        if (!ready) {
            listenError_ = ready.Error();
        }
        if (!ready || ready.Value() == 0) {
            return;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents != 0) {
                Read(watched[i]);
            }
            if (interfaces_[watched[i]].receiveError != 0) {
                fds[i].fd = -1;  // poll() passes over a negative descriptor
            }
        }
    }
}

void ProbeRun::Read(std::size_t index) {
    Interface& interface = interfaces_[index];
    std::array<std::uint8_t, FRAME_BUFFER> buffer{};
    for (;;) {
        const auto frame = posix::RecvFromLink(interface.socket.Fd(), buffer, MSG_DONTWAIT);
        if (!frame) {
            if (frame.Error() != EAGAIN && frame.Error() != EWOULDBLOCK) {
                interface.receiveError = frame.Error();
            }
            return;
        }
        // The socket also sees the probes this computer sends.
        if (frame.Value().from.packetType == PACKET_OUTGOING) {
            continue;
        }
        const auto packet = ParseArp(std::span(buffer).first(frame.Value().stored));
        const auto claimed = packet ? ClaimedAddress(*packet, probingFrom_) : std::nullopt;
        if (!claimed) {
            continue;
        }
        const Probe key = Probe::Of(index, *claimed);
        const auto probe = std::lower_bound(probes_.begin(), probes_.end(), key);
        if (probe != probes_.end() && *probe == key && !probe->holder) {
            probe->holder = packet->senderMac;
        }
    }
}

void ProbeRun::ReadAll() {
    for (std::size_t i = 0; i < interfaces_.size(); ++i) {
        if (interfaces_[i].socket.IsOpen() && interfaces_[i].receiveError == 0) {
            Read(i);
        }
    }
}

ProbeAnswer ProbeRun::AnswerOf(const Probe& probe) const {
    const Interface& interface = interfaces_[probe.interface];
    if (interface.unprobed) {
        return *interface.unprobed;
    }
    if (probe.holder) {
        return ProbeAnswer{ProbeOutcome::InUse, *probe.holder, 0};
    }
    if (!probe.sent) {
        return ProbeAnswer{ProbeOutcome::Failed, {}, probe.error};
    }
    // An answer that could not be heard must not pass for none.
    const int unheard = interface.receiveError != 0 ? interface.receiveError : listenError_;
    if (unheard != 0) {
        return ProbeAnswer{ProbeOutcome::Failed, {}, unheard};
    }
    return ProbeAnswer{ProbeOutcome::Free, {}, 0};
}

}  // namespace

ProbeReport ProbeArp(std::span<const ProbeTarget> targets, std::chrono::milliseconds wait) {
    return ProbeRun(targets).Run(wait);
}

}  // namespace quernet
