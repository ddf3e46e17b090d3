/*
 * Finds out whether the fixed addresses that changes ask for are held already, and picks free ones
 * from a pool. AddressesInUse asks the address book first and sends to the link what the book has
 * no holder for. LinkCheck does the probing: ProbeAhead may start a batch early, Holders joins its
 * answers with those of fresh probes, and Tell reports afterwards what kept probes from going out.
 * Its state carries over from call to call, so once probing is not permitted, later calls probe
 * nothing.
 */
#include "AddressUse.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <unordered_map>

#include "DottedAddress.h"
#include "ShownText.h"

namespace quernet::cli {
namespace {

/// The holders a refusal names before it only counts the rest.
constexpr std::size_t HOLDERS_NAMED = 2;

/// The change to each unit interface that has one.
class ChangeOf {
  public:
    // `targets` runs parallel to `changes` and may hold nulls. Units are matched by pointer, not
    // by content, so the targets and the holders looked up later must be the same objects. The map
    // points into `changes`, which must outlive it.
    ChangeOf(std::span<const Change> changes, std::span<const FoundUnit* const> targets) {
        for (std::size_t i = 0; i < changes.size(); ++i) {
            byTarget_.emplace(targets[i], &changes[i]);
        }
    }

    /// Whether a change to `unit` takes it off `address`.
    bool MovesAway(const FoundUnit* unit, Ipv4Address address) const {
        // Lets units trade addresses in one run: if A goes from .20 to .21 while B goes from .21
        // to .20, each finds the other moving away and neither is refused. A unit without a change
        // stays where it is.
        const auto found = byTarget_.find(unit);
        return found != byTarget_.end() &&
               (found->second->dhcp || ParseUnitAddress(found->second->addresses.ip) != address);
    }

  private:
    std::unordered_map<const FoundUnit*, const Change*> byTarget_;
};

/// Why an interface's targets were not probed.
std::string WhyNotProbed(const ProbeAnswer& answer) {
    switch (answer.outcome) {
        case ProbeOutcome::NoSuchInterface:
            return "no interface has that name";
        case ProbeOutcome::NoArp:
            return "it carries no ARP";
        // Holders asks for a reason only when the outcome is neither Free nor InUse, so what lands
        // here is a failure described by its errno value.
        default:
            return std::strerror(answer.error);
    }
}

/// The fixed address `change` moves `unit` to, if it is not the one the unit reports already.
std::optional<Ipv4Address> NewFixedAddress(const Change& change, const FoundUnit& unit) {
    // An address the unit has already is left out because the unit itself would answer the probe
    // for it and be taken for a rival holder; a change of netmask or gateway alone is therefore
    // not checked.
    const auto address = ParseUnitAddress(change.addresses.ip);
    if (change.dhcp || !address || ReportedIp(unit) == address) {
        return std::nullopt;
    }
    return address;
}

std::string InUseText(Ipv4Address address, std::span<const std::string> holders) {
    std::string text = DottedAddress(address) + " is in use by ";
    // With four holders the text names the first two and ends in "and 2 more".
    for (std::size_t i = 0; i < holders.size() && i < HOLDERS_NAMED; ++i) {
        text += (i > 0 ? " and " : "") + holders[i];
    }
    if (holders.size() > HOLDERS_NAMED) {
        text += " and " + std::to_string(holders.size() - HOLDERS_NAMED) + " more";
    }
    return text;
}

}  // namespace

void LinkCheck::ProbeAhead(std::vector<ProbeTarget> targets) {
    if (link_ == nullptr || targets.empty() || ahead_.valid()) {
        return;
    }
    // Kept as a copy before the move: the answers come back by position, and TakeAhead needs the
    // targets to tell which answer belongs to which.
    aheadTargets_ = targets;
    ahead_ = link_->StartProbes(std::move(targets), ADDRESS_PROBE_WAIT);
}

void LinkCheck::TakeAhead() {
    if (!ahead_.valid()) {
        return;
    }
    // Waits until the probes ahead have finished. get() also leaves the future invalid, so the
    // next call returns at once and ProbeAhead can start another batch.
    const ProbeReport report = ahead_.get();
    if (report.probing == Probing::NotPermitted) {
        state_ = State::NotPermitted;
        return;
    }
    for (std::size_t i = 0; i < aheadTargets_.size() && i < report.answers.size(); ++i) {
        aheadAnswers_.try_emplace({aheadTargets_[i].interface, aheadTargets_[i].address},
                                  report.answers[i]);
    }
}

// Gives the answers in the order of `targets`, whichever batch they came from. `link_` must not be
// null when targets are left to probe; Holders sees to that by leaving early in the NoProbe state.
std::optional<std::vector<ProbeAnswer>> LinkCheck::Answers(std::span<const ProbeTarget> targets) {
    TakeAhead();
    std::vector<ProbeAnswer> answers(targets.size());
    std::vector<ProbeTarget> rest;
    std::vector<std::size_t> restAt;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const auto ahead = aheadAnswers_.find({targets[i].interface, targets[i].address});
        if (ahead != aheadAnswers_.end()) {
            answers[i] = ahead->second;
        } else {
            // `restAt` remembers where each fresh answer goes: with three targets and the second
            // one covered ahead, `rest` holds the first and third, `restAt` is {0, 2}, and the
            // second fresh answer lands in answers[2].
            rest.push_back(targets[i]);
            restAt.push_back(i);
        }
    }
    // Checked after TakeAhead, which may just have learned that probing is not permitted.
    if (state_ != State::Probing) {
        return std::nullopt;
    }
    if (!rest.empty()) {
        const ProbeReport report = link_->ProbeAddresses(rest, ADDRESS_PROBE_WAIT);
        if (report.probing == Probing::NotPermitted) {
            state_ = State::NotPermitted;
            return std::nullopt;
        }
        for (std::size_t r = 0; r < rest.size() && r < report.answers.size(); ++r) {
            answers[restAt[r]] = report.answers[r];
        }
    }
    return answers;
}

// The result has one entry per target on every path, so callers may index it without a check. An
// empty entry does not prove the address free: it also stands for a target that could not be
// probed, which Tell reports.
std::vector<std::optional<std::string>> LinkCheck::Holders(std::span<const ProbeTarget> targets) {
    std::vector<std::optional<std::string>> holders(targets.size());
    if (targets.empty()) {
        return holders;
    }
    // Set only when there was something to probe, so Tell does not complain about a link nobody
    // needed.
    asked_ = true;
    if (link_ == nullptr) {
        state_ = State::NoProbe;
    }
    if (state_ != State::Probing) {
        return holders;
    }
    const auto answers = Answers(targets);
    if (!answers) {
        return holders;
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const ProbeAnswer& answer = (*answers)[i];
        if (answer.outcome == ProbeOutcome::InUse) {
            holders[i] = MacText(answer.holder);
        } else if (answer.outcome != ProbeOutcome::Free) {
            const std::string unprobed =
                ShownUtf8(targets[i].interface) + " (" + WhyNotProbed(answer) + ')';
            // Many targets can share an interface; the same interface with the same reason is
            // noted once.
            if (std::find(unprobed_.begin(), unprobed_.end(), unprobed) == unprobed_.end()) {
                unprobed_.push_back(unprobed);
            }
        }
    }
    return holders;
}

void LinkCheck::Tell(std::ostream& err, std::string_view subcommand) const {
    const std::string prefix = std::string(PROGRAM) + ": " + std::string(subcommand) + ": ";
    if (asked_ && state_ != State::Probing) {
        err << prefix << "the link was not probed for hosts that hold the new addresses: "
            << (state_ == State::NotPermitted
                    ? "that needs root; run it as root (sudo " + std::string(PROGRAM) + ' ' +
                          std::string(subcommand) + " ...) to have them probed"
                    : std::string("this program cannot probe it here"))
            << '\n';
    }
    for (const std::string& interface : unprobed_) {
        err << prefix << "the link of " << interface << " was not probed\n";
    }
}

// Works in rounds, each drawing as many candidates as are still wanted. With `count` 5 and hosts
// answering for two, the first round takes three and the second draws two more. Addresses that
// were answered for are not given back to the pool. Where the link cannot be probed, or `links` is
// empty, the candidates are taken as they come.
std::vector<Ipv4Address> TakeFreeAddresses(AddressPool& pool, std::span<const std::string> links,
                                           std::size_t count, LinkCheck& link,
                                           std::size_t& answered) {
    std::vector<Ipv4Address> taken;
    while (taken.size() < count) {
        std::vector<Ipv4Address> candidates;
        while (candidates.size() < count - taken.size()) {
            const auto address = pool.Next();
            if (!address) {
                break;
            }
            candidates.push_back(*address);
        }
        if (candidates.empty()) {
            break;
        }
        // Each candidate on every link: whichever unit gets it, it must be free there.
        std::vector<ProbeTarget> targets;
        for (const Ipv4Address address : candidates) {
            for (const std::string& interface : links) {
                targets.push_back({interface, address});
            }
        }
        const std::vector<std::optional<std::string>> holders = link.Holders(targets);
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            // The targets lie candidate by candidate, so with three links the second candidate's
            // answers are entries 3 to 5. One answer on one link rules the candidate out.
            const auto first = holders.begin() + static_cast<std::ptrdiff_t>(c * links.size());
            if (std::any_of(first, first + static_cast<std::ptrdiff_t>(links.size()),
                            [](const auto& holder) { return holder.has_value(); })) {
                ++answered;
            } else {
                taken.push_back(candidates[c]);
            }
        }
    }
    return taken;
}

std::vector<Refusal> AddressesInUse(std::span<const Change> changes,
                                    std::span<const FoundUnit* const> targets,
                                    const AddressBook& book, LinkCheck& link,
                                    std::string_view source) {
    // One slot per change, filled by the book in the first pass and by the link in the second, so
    // that the result keeps the order of the changes.
    std::vector<std::optional<Refusal>> refusals(changes.size());
    std::vector<ProbeTarget> probes;
    std::vector<std::size_t> probedChange;
    const ChangeOf changeOf(changes, targets);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Change& change = changes[i];
        const auto address =
            targets[i] == nullptr ? std::nullopt : NewFixedAddress(change, *targets[i]);
        if (!address) {
            continue;
        }
        const std::span<const AddressHolder> holders = book.HoldersOf(*address);
        // Only addresses without a holder in the book are probed. A unit that is about to move
        // away still holds its address now and would answer, which would refuse a change that is
        // fine.
        if (holders.empty()) {
            probes.push_back({targets[i]->via, *address});
            probedChange.push_back(i);
            continue;
        }
        std::vector<std::string> taken;
        for (const AddressHolder& holder : holders) {
            // A holder without a unit is this computer, and no change can move that away.
            if (holder.unit == nullptr || !changeOf.MovesAway(holder.unit, *address)) {
                taken.push_back(HolderText(holder));
            }
        }
        if (!taken.empty()) {
            refusals[i] = {Place(source, change, AddressField::Ip), IN_USE,
                           InUseText(*address, taken)};
        }
    }
    const std::vector<std::optional<std::string>> answered = link.Holders(probes);
    for (std::size_t p = 0; p < probes.size(); ++p) {
        if (answered[p]) {
            const std::string holder = "the host with hardware address " + *answered[p] +
                                       " on the link of " + ShownUtf8(probes[p].interface);
            const std::size_t i = probedChange[p];
            refusals[i] = {Place(source, changes[i], AddressField::Ip), IN_USE,
                           InUseText(probes[p].address, {&holder, 1})};
        }
    }
    std::vector<Refusal> inUse;
    for (std::optional<Refusal>& refusal : refusals) {
        if (refusal) {
            inUse.push_back(std::move(*refusal));
        }
    }
    return inUse;
}

bool RefuseAddressesInUse(Session& session, std::string_view subcommand,
                          std::span<const Change> changes,
                          std::span<const FoundUnit* const> targets,
                          std::span<const FoundUnit> units, std::string_view source,
                          std::span<const std::string> forced, LinkCheck& link) {
    const std::vector<LocalInterface> computer = ComputerInterfaces(session.sockets);
    const AddressBook book(units, computer);
    const std::vector<Refusal> inUse = AddressesInUse(changes, targets, book, link, source);
    // Has to follow AddressesInUse, whose probes record what there is to tell.
    link.Tell(session.err, subcommand);
    return TellRefusals(session.err, inUse, forced);
}

// Pairs changes and units by position and stops at the shorter list. It cannot consult the address
// book yet, so it may probe an address that a unit turns out to hold; that answer is then never
// looked up. A target missed here is probed later by Holders.
std::vector<ProbeTarget> ProbesAhead(std::span<const Change> changes,
                                     std::span<const FoundUnit> heard) {
    std::vector<ProbeTarget> probes;
    for (std::size_t i = 0; i < changes.size() && i < heard.size(); ++i) {
        if (const auto address = NewFixedAddress(changes[i], heard[i])) {
            probes.push_back({heard[i].via, *address});
        }
    }
    return probes;
}

bool ListensWholeWindow(std::span<const Change> changes, std::span<const std::string> forced) {
    // With the in-use check forced, a late answer could not stop the sending, so there is no need
    // to wait for one; changes that all use DHCP have no address to compare.
    const bool forcedInUse = std::find(forced.begin(), forced.end(), IN_USE) != forced.end();
    return !forcedInUse && std::any_of(changes.begin(), changes.end(),
                                       [](const Change& change) { return !change.dhcp; });
}

}  // namespace quernet::cli
