#pragma once
// The unit interfaces of one find by ID: which one a change is for, and whether the find shows
// the change carried out.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Change.h"
#include "FoundUnit.h"

namespace quernet::cli {

enum class Match {
    Found,
    NotFound,   // no unit interface of that ID and kind answered
    Ambiguous,  // two units answer with the ID: a command, which carries only the ID, reaches both
};

struct Target {
    Match match = Match::NotFound;
    const FoundUnit* unit = nullptr;          // when Found
    std::vector<const FoundUnit*> answering;  // every unit interface with the ID
};

enum class Verdict {
    Verified,      // the unit reports what was sent
    ReportsOther,  // it answers with something else
    NotSeen,       // it does not answer
};

struct Verification {
    Verdict verdict = Verdict::NotSeen;
    std::optional<FoundUnit> reported;  // what it answered with, unless NotSeen
};

/// An ID as units are told apart by it: whatever the case of its letters, as unit keys do.
std::string IdKey(std::string_view id);

/// Whether a unit interface that reports `fields` is as `change` plans it: DHCP on, or the
/// planned addresses compared as numbers (the gateway only for a first interface, the only one
/// that gets it).
bool ReportsPlanned(const Change& change, const UnitFields& fields);

class UnitIndex {
  public:
    /// Keeps pointers into `units`, which must outlive the index.
    explicit UnitIndex(std::span<const FoundUnit> units);

    /// The unit interface `change` addresses, by IdKey; an ID shorter than a unit's, which no
    /// unit answers with, is also the ID with the leading zeros that a spreadsheet drops put back
    /// (A0B0 for 00A0B0). Two rows of an ID are two units when both are second interfaces (Idx "2")
    /// or both are not.
    Target FindTarget(const Change& change) const;

    /// Whether the find shows `change` carried out: Verified when a unit interface it addresses
    /// ReportsPlanned.
    Verification Verify(const Change& change) const;

  private:
    struct Entry {
        const FoundUnit* unit;
        UnitFields fields;
    };

    /// The entries of the change's ID that are second interfaces, or that are not.
    std::vector<const Entry*> Candidates(const Change& change, bool secondInterface) const;

    std::unordered_map<std::string, std::vector<Entry>> byId_;
};

}  // namespace quernet::cli
