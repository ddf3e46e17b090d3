#include "Csv.h"

#include <charconv>

#include "ShownText.h"

namespace quernet::cli {
namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

/// Walks the text byte by byte and knows where it is.
class Cursor {
  public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek(std::size_t ahead = 0) const {
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
    }
    TextPosition At() const { return at_; }

    char Take() {
        const char c = text_[pos_++];
        if (c == '\n') {
            ++at_.line;
            at_.column = 1;
        } else {
            ++at_.column;
        }
        return c;
    }

    /// Takes a line end (LF or CR LF) if one is next.
    bool TakeLineEnd() {
        if (Peek() == '\n' || (Peek() == '\r' && Peek(1) == '\n')) {
            if (Take() == '\r') {
                Take();
            }
            return true;
        }
        return false;
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
    TextPosition at_;
};

bool AtFieldEnd(const Cursor& cursor) {
    return cursor.AtEnd() || cursor.Peek() == ',' || cursor.Peek() == '\n' ||
           (cursor.Peek() == '\r' && cursor.Peek(1) == '\n');
}

/// Reads one quoted field after its opening quote; false when the text ends inside it.
bool TakeQuoted(Cursor& cursor, std::string& field) {
    while (!cursor.AtEnd()) {
        const char c = cursor.Take();
        if (c != '"') {
            field += c;
        } else if (cursor.Peek() == '"') {
            field += cursor.Take();
        } else {
            return true;
        }
    }
    return false;
}

struct FieldError {
    TextPosition at;
    const char* message;
};

/// Reads the field that starts at the cursor, up to the comma or line end after it.
std::optional<FieldError> TakeField(Cursor& cursor, CsvField& field) {
    if (cursor.Peek() == '"') {
        cursor.Take();
        if (!TakeQuoted(cursor, field.text)) {
            return FieldError{field.at, "a quoted field is not closed"};
        }
        if (!AtFieldEnd(cursor)) {
            return FieldError{cursor.At(), "a closing quote must end its field"};
        }
        return std::nullopt;
    }
    while (!AtFieldEnd(cursor)) {
        if (cursor.Peek() == '"') {
            return FieldError{cursor.At(), "a quote inside a field that does not begin with one"};
        }
        field.text += cursor.Take();
    }
    return std::nullopt;
}

/// What a spreadsheet would take for the start of a formula, and the mark that says it is not.
constexpr std::string_view FORMULA_STARTS = "=+-@'";
constexpr char TEXT_MARK = '\'';

/// A cell's text as CsvCell was given it: the text mark taken away, \xNN made the character
/// U+00NN again.
std::string CellText(std::string_view cell) {
    if (cell.size() > 2 && cell.front() == TEXT_MARK &&
        FORMULA_STARTS.find(cell[1]) != std::string_view::npos) {
        cell.remove_prefix(1);
    }
    std::string text;
    text.reserve(cell.size());
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const std::string_view escape = cell.substr(i, 4);
        unsigned byte = 0;
        if (escape.size() == 4 && escape.starts_with("\\x") &&
            std::from_chars(&escape[2], escape.data() + 4, byte, 16).ptr == escape.data() + 4) {
            text += Latin1ToUtf8(std::string(1, static_cast<char>(byte)));
            i += 3;
        } else {
            text += cell[i];
        }
    }
    return text;
}

}  // namespace

CsvReading ReadCsv(std::string_view text) {
    if (text.starts_with(BYTE_ORDER_MARK)) {
        text.remove_prefix(BYTE_ORDER_MARK.size());
    }
    CsvReading reading;
    Cursor cursor(text);
    while (!cursor.AtEnd()) {
        if (cursor.TakeLineEnd()) {
            continue;  // an empty line
        }
        CsvRecord record;
        for (;;) {
            CsvField field{{}, cursor.At()};
            if (const auto error = TakeField(cursor, field)) {
                reading.errorAt = error->at;
                reading.error = error->message;
                return reading;
            }
            field.text = CellText(field.text);
            record.push_back(std::move(field));
            if (cursor.AtEnd() || cursor.Peek() != ',') {
                break;
            }
            cursor.Take();
        }
        cursor.TakeLineEnd();
        reading.records.push_back(std::move(record));
    }
    return reading;
}

std::string CsvCell(std::string_view text) {
    std::string cell;
    for (const char c : text) {
        cell += c == '\\' ? std::string_view("\\x5C") : std::string_view(&c, 1);
    }
    cell = ShownUtf8(cell);
    // A first character alone cannot compute anything; find writes the Idx "-" as it is.
    const bool formula = cell.size() > 1 && FORMULA_STARTS.find(cell.front()) != std::string::npos;
    if (formula) {
        cell.insert(cell.begin(), TEXT_MARK);
    }
    if (!formula && cell.find_first_of(",\"") == std::string::npos && !cell.starts_with(' ') &&
        !cell.ends_with(' ')) {
        return cell;
    }
    std::string quoted = "\"";
    for (const char c : cell) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

}  // namespace quernet::cli
