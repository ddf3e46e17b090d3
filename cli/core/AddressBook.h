#pragma once
// Who holds which IPv4 address: the unit interfaces of one find, by the address each reports,
// and this computer's interfaces. find marks conflicts from it; set, apply and plan tell from it
// whether a new address is taken.

#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "FoundUnit.h"
#include "Sockets.h"

namespace quernet::cli {

/// A unit interface that reports an address, or an interface of this computer that has it.
struct AddressHolder {
    const FoundUnit* unit = nullptr;
    const LocalInterface* computer = nullptr;  // when `unit` is null
};

/// This computer's interfaces as a find chooses its endpoints from them; none when they cannot
/// be read (which fails a find before, so only a unit's conflict with another is then found).
std::vector<LocalInterface> ComputerInterfaces(Sockets& sockets);

/// The address a unit interface reports; none when its text is not an address or is 0.0.0.0,
/// which a unit reports while it has none.
std::optional<Ipv4Address> ReportedIp(const FoundUnit& unit);

/// Who holds an address, in words for a terminal: `unit 3C4D5E "Office" (Idx 1, via eth0)` or
/// `this computer (eth0)`.
std::string HolderText(const AddressHolder& holder);

/// What JSON and a table show of a holder beside the unit it conflicts with: the unit's ID as
/// UTF-8, or "this computer".
std::string HolderMark(const AddressHolder& holder);

/// The other holders of an address that a unit interface reports.
struct Conflict {
    std::vector<AddressHolder> named;  // the first of them: this computer, then unit interfaces
    std::size_t count = 0;             // how many there are in all
};

class AddressBook {
  public:
    /// Keeps pointers into both spans, which must outlive the book.
    AddressBook(std::span<const FoundUnit> units, std::span<const LocalInterface> computer);

    /// Every holder of `address`: this computer's interfaces first, then unit interfaces in the
    /// find's order.
    std::span<const AddressHolder> HoldersOf(Ipv4Address address) const;

    /// For each unit interface, in order, the other holders of the address it reports: two unit
    /// interfaces that report one address, or a unit that reports an address of this computer.
    /// Each names at most `named` of them, so that thousands of units at one factory address
    /// cost as many lines, not their square.
    std::vector<Conflict> Conflicts(std::size_t named) const;

  private:
    std::span<const FoundUnit> units_;
    std::unordered_map<Ipv4Address, std::vector<AddressHolder>> holders_;
};

}  // namespace quernet::cli
