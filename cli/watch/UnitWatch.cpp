/*
 * Turns successive discovery runs into events by comparing each with what is remembered in known_.
 * Update first goes through the units heard, adding new ones and comparing the others with their
 * last answer, and marks them as heard. It then goes through all that is remembered, clears those
 * marks and counts a miss for each entry without one. Update must therefore be called once per
 * run, also for a run that heard nothing.
 */
#include "UnitWatch.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "DottedAddress.h"
#include "UnitIndex.h"

namespace quernet::cli {
namespace {

/// What tells one unit interface from another: its ID as UnitIndex matches them, its Idx and
/// the interface it is heard on. Two units that answer with one ID (a fault find shows) are
/// told apart by their order in the run.
std::string KeyOf(const FoundUnit& unit, const UnitFields& fields, std::size_t occurrence) {
    return IdKey(fields.id) + '\n' + fields.idx + '\n' + unit.via + '\n' +
           std::to_string(occurrence);
}

std::vector<FieldChange> Differences(const FoundUnit& before, const FoundUnit& after) {
    const UnitFields old = before.Fields();
    const UnitFields now = after.Fields();
    std::vector<FieldChange> changes;
    // FieldChange keeps `field` as a view, so only string literals may be passed for it.
    const auto compare = [&changes](std::string_view field, const std::string& a,
                                    const std::string& b) {
        if (a != b) {
            changes.push_back({field, a, b});
        }
    };
    compare("dhcp", old.dhcp, now.dhcp);
    compare("ip", old.ip, now.ip);
    compare("netmask", old.netmask, now.netmask);
    compare("gateway", old.gateway, now.gateway);
    compare("name", old.name, now.name);
    // ID, Idx and via are not compared: they are part of the key, so a change of Idx or via shows
    // as another unit interface.
    compare("from", DottedAddress(before.from), DottedAddress(after.from));
    return changes;
}

}  // namespace

std::string_view ChangeWord(UnitChange change) {
    switch (change) {
        case UnitChange::Appeared:
            return "appeared";
        case UnitChange::Changed:
            return "changed";
        case UnitChange::Gone:
            return "gone";
    }
    return "";
}

// Zero or less counts as 1: gone at the first run missed.
UnitWatch::UnitWatch(int goneAfter) : goneAfter_(std::max(goneAfter, 1)) {}

std::vector<UnitEvent> UnitWatch::Update(std::span<const FoundUnit> units) {
    std::vector<UnitEvent> events;
    std::unordered_map<std::string, std::size_t> occurrences;
    for (const FoundUnit& unit : units) {
        const UnitFields fields = unit.Fields();
        // The key with occurrence 0 serves as the counter's name. Two units alike in ID, Idx and
        // interface both count under it and get the keys ending in 0 and 1.
        const std::string base = KeyOf(unit, fields, 0);
        const std::string key = KeyOf(unit, fields, occurrences[base]++);
        // try_emplace leaves an existing entry untouched, so the previous answer is still there to
        // compare with.
        const auto [at, isNew] = known_.try_emplace(key, Known{unit, heardSoFar_, 0, true});
        Known& known = at->second;
        if (isNew) {
            ++heardSoFar_;
            events.push_back({UnitChange::Appeared, unit, {}});
            continue;
        }
        known.misses = 0;
        known.heard = true;
        // Must come before known.unit is overwritten below, or no difference would ever be found.
        if (std::vector<FieldChange> fields = Differences(known.unit, unit); !fields.empty()) {
            events.push_back({UnitChange::Changed, unit, std::move(fields)});
        }
        known.unit = unit;
    }
    std::vector<std::pair<std::size_t, FoundUnit>> gone;
    for (auto it = known_.begin(); it != known_.end();) {
        Known& known = it->second;
        // exchange reads the mark and clears it for the next run; misses grows only when it was
        // not set. With goneAfter_ at 3, two missed runs leave misses at 2, and an answer then
        // sets it back to 0; a third miss in a row ends the entry.
        if (!std::exchange(known.heard, false) && ++known.misses >= goneAfter_) {
            gone.emplace_back(known.firstHeard, known.unit);
            // Once erased, a unit interface that answers again is reported as appeared, with a new
            // firstHeard.
            it = known_.erase(it);
        } else {
            ++it;
        }
    }
    // known_ is ordered by key text, so the order of first hearing has to be restored; heardSoFar_
    // never goes down, so no two entries share a number.
    std::sort(gone.begin(), gone.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [first, unit] : gone) {
        events.push_back({UnitChange::Gone, std::move(unit), {}});
    }
    return events;
}

}  // namespace quernet::cli
