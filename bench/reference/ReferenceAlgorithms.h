#pragma once
// The algorithms the program used before, kept as the reference that the faster ones are
// measured against and must agree with.

#include <functional>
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

/// The display row made one blank at a time: the address columns closed up, then for each column
/// a blank inserted in front of it and the text in front measured again, until that is wider
/// than the column's threshold (or a blank adds no width).
std::string MakeDisplayRowBlankByBlank(std::string_view unitRow,
                                       const std::function<int(std::string_view)>& width);

}  // namespace quernet::bench
