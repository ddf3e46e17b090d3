#pragma once
// Output for people: lines of columns, aligned.

#include <iosfwd>
#include <string>
#include <vector>

namespace quernet::cli {

/// Lines of columns, each column as wide as its widest text plus two blanks; the last column is
/// not padded. Texts are UTF-8 and already shown safely.
void WriteAlignedTable(std::ostream& out, const std::vector<std::vector<std::string>>& lines);

}  // namespace quernet::cli
