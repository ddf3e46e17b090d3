/*
 * Indexes the holders of each IPv4 address, so that a lookup need not go through all units. The
 * constructor fills the map from this computer's interfaces and then from the units' reported
 * addresses; Conflicts reads it back through HoldersOf. Holders are pointers to the caller's
 * objects, and a unit is told from the others by its address in memory, not by its ID.
 */
#include "AddressBook.h"

#include "DottedAddress.h"
#include "EndpointSet.h"
#include "ShownText.h"

namespace quernet::cli {

std::vector<LocalInterface> ComputerInterfaces(Sockets& sockets) {
    return QueryInterfaces(sockets).value_or(std::vector<LocalInterface>{});
}

std::optional<Ipv4Address> ReportedIp(const FoundUnit& unit) {
    const auto address = ParseUnitAddress(unit.Fields().ip);
    return address && *address != 0 ? address : std::nullopt;
}

std::string HolderText(const AddressHolder& holder) {
    if (holder.unit == nullptr) {
        return "this computer (" + ShownUtf8(holder.computer->name) + ')';
    }
    const UnitFields fields = holder.unit->Fields();
    return "unit " + ShownText(fields.id) + " \"" + ShownText(fields.name) + "\" (Idx " +
           ShownText(fields.idx) + ", via " + ShownUtf8(holder.unit->via) + ')';
}

std::string HolderMark(const AddressHolder& holder) {
    return holder.unit == nullptr ? "this computer" : Latin1ToUtf8(holder.unit->Fields().id);
}

AddressBook::AddressBook(std::span<const FoundUnit> units, std::span<const LocalInterface> computer)
    : units_(units) {
    // The computer goes in before the units, which puts it first in each list and so among the
    // holders that Conflicts names.
    for (const LocalInterface& interface : computer) {
        std::vector<AddressHolder>& holders = holders_[interface.address];
        // An address on two interfaces of this computer is still one holder.
        if (holders.empty()) {
            holders.push_back({nullptr, &interface});
        }
    }
    for (const FoundUnit& unit : units) {
        if (const auto ip = ReportedIp(unit)) {
            holders_[*ip].push_back({&unit, nullptr});
        }
    }
}

std::span<const AddressHolder> AddressBook::HoldersOf(Ipv4Address address) const {
    const auto found = holders_.find(address);
    // The span looks into the book's own map and is valid no longer than the book.
    return found == holders_.end() ? std::span<const AddressHolder>() : found->second;
}

std::vector<Conflict> AddressBook::Conflicts(std::size_t named) const {
    std::vector<Conflict> conflicts(units_.size());
    for (std::size_t i = 0; i < units_.size(); ++i) {
        const auto ip = ReportedIp(units_[i]);
        if (!ip) {
            // A unit without an address keeps its empty entry, so that entry i still belongs to
            // unit i.
            continue;
        }
        const std::span<const AddressHolder> holders = HoldersOf(*ip);
        Conflict& conflict = conflicts[i];
        // Cannot go below zero, since the constructor entered this unit under the same ReportedIp.
        // With five units and this computer at one address, each unit has a count of 5; with
        // `named` 3, the first unit names the computer and the second and third units.
        conflict.count = holders.size() - 1;  // the unit interface itself is one of them
        for (auto h = holders.begin(); h != holders.end() && conflict.named.size() < named; ++h) {
            if (h->unit != &units_[i]) {
                conflict.named.push_back(*h);
            }
        }
    }
    return conflicts;
}

}  // namespace quernet::cli
