#pragma once
// Whether new fixed addresses are taken, found out before anything is sent: by another unit
// interface that answered (unless the same changes move it away), by this computer, or by a host
// on the link, which only ARP probes find, and which only root may send; and the free addresses
// of a range, found the same way.

#include <cstddef>
#include <future>
#include <iosfwd>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AddressBook.h"
#include "AddressPool.h"
#include "Change.h"
#include "FoundUnit.h"
#include "Link.h"
#include "Refusal.h"
#include "Session.h"

namespace quernet::cli {

/// Probes for addresses on the link, and keeps what kept it from probing, to tell once.
class LinkCheck {
  public:
    /// `link` null: this program cannot probe here.
    explicit LinkCheck(Link* link) : link_(link) {}

    /// Begins probing `targets` now, so that the probes' wait passes while the caller goes on
    /// (the find that tells which addresses units hold). Holders takes its answers from these
    /// where they cover its targets.
    void ProbeAhead(std::vector<ProbeTarget> targets);

    /// For each target, the hardware address of the host that answered for it; none where
    /// nobody did, or where it could not be probed. All at once (those that the probes ahead did
    /// not cover); nothing once probing was not permitted.
    std::vector<std::optional<std::string>> Holders(std::span<const ProbeTarget> targets);

    /// Says what kept the link from being probed and how to have it probed, and each interface
    /// that could not be; nothing when every probe asked for went out.
    void Tell(std::ostream& err, std::string_view subcommand) const;

  private:
    enum class State { Probing, NotPermitted, NoProbe };

    /// The answer to each target, from the probes ahead or probed now; none when probing was
    /// not permitted.
    std::optional<std::vector<ProbeAnswer>> Answers(std::span<const ProbeTarget> targets);
    /// The answers of the probes ahead, once they have come.
    void TakeAhead();

    Link* link_;
    State state_ = State::Probing;
    std::vector<ProbeTarget> aheadTargets_;
    std::future<ProbeReport> ahead_;
    std::map<std::pair<std::string, Ipv4Address>, ProbeAnswer> aheadAnswers_;
    bool asked_ = false;                 // a probe was asked for
    std::vector<std::string> unprobed_;  // "tun0 (why)", each interface once
};

/// The next `count` addresses of `pool` that no host answers for on any of the `links` (interface
/// names), probed as many at a time as are still wanted: one round, unless hosts answer for some.
/// Fewer when the pool runs out; `answered` counts those that a host answered for. What plan
/// hands out, and what a unit that appears is given next.
std::vector<Ipv4Address> TakeFreeAddresses(AddressPool& pool, std::span<const std::string> links,
                                           std::size_t count, LinkCheck& link,
                                           std::size_t& answered);

/// The refusals (at the IP column, in the changes' order) of fixed addresses in use: held by a
/// unit interface of `book` other than the change's target, unless a change to that one gives
/// it DHCP or another address; by this computer; or by a host that answers a probe on the
/// interface the target was heard on, probed for where no unit and not this computer holds it,
/// all at once. Changes without a target (null) and with DHCP are let be.
std::vector<Refusal> AddressesInUse(std::span<const Change> changes,
                                    std::span<const FoundUnit* const> targets,
                                    const AddressBook& book, LinkCheck& link,
                                    std::string_view source);

/// The probes AddressesInUse will most likely ask for, from what a find has heard so far: each
/// new fixed address of `changes` on the interface its unit answered on (`heard`, in the changes'
/// order), where that unit does not report it already.
std::vector<ProbeTarget> ProbesAhead(std::span<const Change> changes,
                                     std::span<const FoundUnit> heard);

/// Whether the find before sending must hear every unit for its whole window: a fixed address
/// is refused when another unit reports it, unless address-in-use is forced.
bool ListensWholeWindow(std::span<const Change> changes, std::span<const std::string> forced);

/// AddressesInUse against the units of a find and this computer's interfaces, on the session's
/// link, told: true when an address in use is not let pass by `forced`.
bool RefuseAddressesInUse(Session& session, std::string_view subcommand,
                          std::span<const Change> changes,
                          std::span<const FoundUnit* const> targets,
                          std::span<const FoundUnit> units, std::string_view source,
                          std::span<const std::string> forced, LinkCheck& link);

}  // namespace quernet::cli
