#pragma once
// The algorithms the program used before, kept as the reference that the faster ones are
// measured against and must agree with.

#include <string>
#include <string_view>

#include "UnitRow.h"

namespace quernet::bench {

/// N passes over the list, each exchanging neighbours whose keys are out of order, or whose keys
/// are the same nonzero key while the second row is a second interface.
void ExchangeSortUnitRows(UnitList& list);

/// Compares `row` with every kept row, as strncmp over DUPLICATE_PREFIX_LEN characters, and
/// their Idx.
bool IsDuplicateRowPairwise(std::string_view row, const UnitList& list);

/// Appends `row` unless IsDuplicateRowPairwise finds it; returns whether it was appended.
bool AppendUnitRowPairwise(UnitList& list, std::string row);

}  // namespace quernet::bench
