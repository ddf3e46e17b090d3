#pragma once
// The events of a watch: one discovery run after another compared, so that a unit interface is
// told when it appears, when what it reports changes, and when it has not answered for a number
// of runs in a row. A unit may lose a probe, so one run without it is not yet its leaving.

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FoundUnit.h"

namespace quernet::cli {

enum class UnitChange { Appeared, Changed, Gone };

/// "appeared", "changed", "gone".
std::string_view ChangeWord(UnitChange change);

/// A field of a unit interface's reply that differs from the run before: the unit's bytes.
struct FieldChange {
    std::string_view field;  // "dhcp", "ip", "netmask", "gateway", "name" or "from"
    std::string before;
    std::string after;
};

struct UnitEvent {
    UnitChange change = UnitChange::Appeared;
    FoundUnit unit;                   // as it answered last
    std::vector<FieldChange> fields;  // Changed only
};

class UnitWatch {
  public:
    /// Runs in a row that a unit interface must miss to be gone (1 or more).
    explicit UnitWatch(int goneAfter);

    /// The events of one more run that heard `units`: the appeared and changed in the run's
    /// order, then the gone in the order they were first heard.
    std::vector<UnitEvent> Update(std::span<const FoundUnit> units);

    /// Unit interfaces heard and not yet gone.
    std::size_t Present() const { return known_.size(); }

  private:
    struct Known {
        FoundUnit unit;
        std::size_t firstHeard = 0;
        int misses = 0;
        bool heard = false;  // in the run under way
    };

    int goneAfter_;
    std::size_t heardSoFar_ = 0;
    std::map<std::string, Known> known_;  // by ID (as IdKey), Idx, interface and occurrence
};

}  // namespace quernet::cli
