#pragma once
// The found-units list as a discovery run fills it: one row per unit interface.

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "UnitRow.h"

namespace quernet {

/// Appends the rows of one run to the found-units list, each unit interface once, in order of
/// arrival. A repeated reply is found in constant time, however many rows the list holds.
class UnitCollector {
  public:
    /// Collects into `list`; the rows it holds already count as kept.
    explicit UnitCollector(UnitList& list);

    /// Whether a kept row has the same first DUPLICATE_PREFIX_LEN characters as `row` (as
    /// strncmp compares them, so a NUL ends the comparison) and the same Idx.
    bool IsDuplicateRow(std::string_view row) const;

    /// Appends `row` unless it is a duplicate; returns whether it was appended. A duplicate costs
    /// no allocation: most replies of a find are.
    bool AppendUnitRow(std::string_view row);

  private:
    /// The part of a row the duplicate test looks at: the compared prefix and the Idx.
    struct DuplicateKey {
        std::array<char, DUPLICATE_PREFIX_LEN + 1> bytes{};
        std::size_t size = 0;

        explicit DuplicateKey(std::string_view row);
        std::string_view View() const { return {bytes.data(), size}; }
        bool operator==(const DuplicateKey& other) const { return View() == other.View(); }
    };

    struct DuplicateKeyHash {
        std::size_t operator()(const DuplicateKey& key) const {
            return std::hash<std::string_view>{}(key.View());
        }
    };

    UnitList& list_;
    std::unordered_set<DuplicateKey, DuplicateKeyHash> kept_;
};

}  // namespace quernet
