#pragma once
// Seeded random unit rows for the benchmarks and the tests that hold the faster algorithms to
// the reference ones.

#include <cstddef>
#include <random>

#include "UnitRow.h"

namespace quernet::bench {

enum class NameBytes {
    /// Letters, digits, punctuation and blanks of Latin-1, as unit names are typed.
    Printable,
    /// Any byte but NUL, control characters included.
    Any,
};

/// Rows as units send them on a large plant network: distinct IDs, both DHCP flags, addresses of
/// every length, names of 1 to 30 characters, every Idx; with NameBytes::Any also some rows whose
/// fields are cut short or not padded.
UnitList VariedUnitRows(std::size_t count, std::uint32_t seed, NameBytes names);

/// Rows that test the ordering and the duplicate test: IDs from a small pool, so that keys and
/// prefixes repeat, among them IDs that read as 0, as a large or negative number or with a "0x";
/// Idx "1", "2", "-" and rows whose last character is none of these; short rows.
UnitList CollidingUnitRows(std::mt19937& random, std::size_t count);

}  // namespace quernet::bench
