#pragma once
// Comma-separated values as spreadsheets write and read them: fields may be quoted, a quoted
// field may hold commas, line ends and doubled quotes. Each field read keeps where it began, so
// that errors can name their line and column.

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
    std::string text;  // without the quotes, doubled quotes made single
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

/// A field to write, quoted when it must be.
std::string CsvCell(std::string_view text);

}  // namespace quernet::cli
