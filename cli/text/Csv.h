#pragma once
// Comma-separated values as spreadsheets write and read them: fields may be quoted, a quoted
// field may hold commas, line ends and doubled quotes. Each field read keeps where it began, so
// that errors can name their line and column.
//
// What we write is safe to open: no cell can start a formula (one of two characters or more that
// begins with = + - @ or ' gets a ' in front, as spreadsheets themselves mark text), and controls and backslashes are
// written as \xNN. Reading undoes both, so a cell reads back to the text that was written.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quernet::cli {

/// A place in the text: line and column counted from 1, columns in bytes.
struct TextPosition {
    int line = 1;
    int column = 1;
};

struct CsvField {
    std::string text;  // without the quotes, doubled quotes made single, as CsvCell was given it
    TextPosition at;   // its first character (the opening quote of a quoted field)
};

using CsvRecord = std::vector<CsvField>;

struct CsvReading {
    std::vector<CsvRecord> records;  // up to the error, if any; empty lines are skipped
    std::optional<TextPosition> errorAt;
    std::string error;  // what is wrong there: nothing after it can be read reliably
};

/// Reads every record; lines may end in LF or CR LF; a UTF-8 byte order mark is skipped.
CsvReading ReadCsv(std::string_view text);

/// UTF-8 text as a field to write: escaped, kept from being a formula, quoted when it must be.
std::string CsvCell(std::string_view text);

}  // namespace quernet::cli
