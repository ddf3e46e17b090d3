/*
 * Turns the text of a plan into changes and a list of errors, each with its place. The header is
 * read first and gives the position of each column; the lines are read only if it has no error,
 * because they find their fields through those positions. Each line is checked on its own and then
 * against the lines before it. A line with an error gives no change, but reading goes on, so that
 * one run can report errors from many lines.
 */
#include "Plan.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <utility>

#include "ConfigCommand.h"
#include "ShownText.h"
#include "UnitIndex.h"

namespace quernet::cli {
namespace {

enum class Column { Id, Dhcp, Ip, Netmask, Gateway, Idx };

struct ColumnName {
    Column column;
    std::string_view name;
    bool required;
};

// Header names are lowered before they are compared with these, so the names here must be in lower
// case. Every Column needs a row, since NameOf uses the row it finds without checking that there
// is one.
constexpr std::array COLUMNS{
    ColumnName{Column::Id, "id", true},           ColumnName{Column::Dhcp, "dhcp", true},
    ColumnName{Column::Ip, "ip", true},           ColumnName{Column::Netmask, "netmask", true},
    ColumnName{Column::Gateway, "gateway", true}, ColumnName{Column::Idx, "idx", false},
};

constexpr const char* FOUR_NUMBERS = "four numbers from 0 to 255, separated by dots";

std::string_view NameOf(Column column) {
    return std::find_if(COLUMNS.begin(), COLUMNS.end(),
                        [column](const ColumnName& c) { return c.column == column; })
        ->name;
}

/// Spreadsheets like to put blanks after commas; no value of a plan begins or ends with one.
std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// Changes ASCII letters only, whatever the locale: 'D' (68) becomes 'd' (100), and the bytes of a
// UTF-8 character stay as they are.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return text;
}

/// A text of the plan in a message, shown safely.
std::string Quoted(std::string_view text) {
    return '"' + ShownUtf8(text) + '"';
}

// Reads one plan and is then spent: the errors, column positions and lines seen gather in its
// members, and Read moves the plan out.
class PlanReader {
  public:
    Plan Read(std::string_view text) {
        const CsvReading csv = ReadCsv(text);
        if (csv.records.empty()) {
            // A text that gave no record because of a CSV error gets that error alone, not also
            // the message that it is empty.
            if (!csv.errorAt) {
                Error({}, "the plan is empty: it needs the header id,dhcp,ip,netmask,gateway");
            }
        } else if (ReadHeader(csv.records.front())) {
            for (std::size_t i = 1; i < csv.records.size(); ++i) {
                ReadLine(csv.records[i]);
            }
        }
        // Comes after the lines, so the records that ReadCsv did return are checked even when it
        // also reports an error.
        if (csv.errorAt) {
            Error(*csv.errorAt, csv.error);
        }
        // A member is not moved by a plain return, which would copy the whole plan.
        return std::move(plan_);
    }

  private:
    void Error(TextPosition at, std::string message) {
        plan_.errors.push_back({at, std::move(message)});
    }

    void Error(const CsvField& field, Column column, const std::string& message) {
        Error(field.at, std::string(NameOf(column)) + ": " + message);
    }

    // Fills positions_ and width_, and returns whether it added no error of its own, by comparing
    // the number of errors before and after.
    bool ReadHeader(const CsvRecord& header) {
        const std::size_t errors = plan_.errors.size();
        for (std::size_t i = 0; i < header.size(); ++i) {
            const std::string name = Lower(Trimmed(header[i].text));
            const auto known = std::find_if(COLUMNS.begin(), COLUMNS.end(),
                                            [&](const ColumnName& c) { return c.name == name; });
            if (known == COLUMNS.end()) {
                // emplace leaves the first position in place when the column is there already, and
                // says so in second.
                Error(header[i].at, "unknown column " + Quoted(header[i].text) +
                                        " (the columns are id, dhcp, ip, netmask, gateway, idx)");
            } else if (!positions_.emplace(known->column, i).second) {
                Error(header[i].at, "column " + std::string(known->name) + " given twice");
            }
        }
        for (const ColumnName& column : COLUMNS) {
            if (column.required && !positions_.contains(column.column)) {
                // A missing column has no place of its own, so the error points at the first field
                // of the header.
                Error(header.front().at, "the header has no column " + std::string(column.name));
            }
        }
        width_ = header.size();
        return plan_.errors.size() == errors;
    }

    void ReadLine(const CsvRecord& record) {
        if (record.size() != width_) {
            // Points at the last field that has a column. With 6 columns, a line of 4 fields is
            // marked at its fourth, and a line of 8 at its sixth.
            const CsvField& at = record[std::min(record.size(), width_) - 1];
            Error(at.at, std::to_string(record.size()) + " fields where the header has " +
                             std::to_string(width_));
            return;
        }
        // at() throws for a column the header lacks. Only idx can be lacking here, so it must be
        // looked up behind a contains check, as below.
        const auto field = [&](Column column) -> const CsvField& {
            return record[positions_.at(column)];
        };
        const auto value = [&](Column column) { return Trimmed(field(column).text); };

        Change change;
        // Units' IDs are bytes, which find --csv writes as Latin-1 in UTF-8.
        const std::string id = value(Column::Id);
        // An é typed in UTF-8 (C3 A9) becomes the single byte E9. Text that cannot be converted is
        // kept as it stands, and the checks below judge it.
        change.id = Utf8ToLatin1(id).value_or(id);
        change.idAt = field(Column::Id).at;
        // Cleared rather than returning at once, so that one line can report errors in several
        // columns.
        bool good = true;
        if (change.id.empty()) {
            Error(field(Column::Id), Column::Id, "no ID");
            good = false;
        } else if (!IsSendableId(change.id)) {
            Error(field(Column::Id), Column::Id,
                  "no command can carry an ID with a blank or a control character");
            good = false;
        }
        const std::string dhcp = value(Column::Dhcp);
        if (dhcp != "0" && dhcp != "1") {
            Error(field(Column::Dhcp), Column::Dhcp, Quoted(dhcp) + " is neither 0 nor 1");
            good = false;
        }
        change.dhcp = dhcp == "1";
        if (positions_.contains(Column::Idx)) {
            const std::string idx = value(Column::Idx);
            if (!idx.empty() && idx != "1" && idx != "2" && idx != "-") {
                Error(field(Column::Idx), Column::Idx, Quoted(idx) + " is not 1, 2, - or empty");
                good = false;
            }
            // An idx of 1, - or nothing means the first interface, and so does a plan without the
            // column.
            change.secondInterface = idx == "2";
        }
        if (change.secondInterface && change.dhcp) {
            Error(field(Column::Dhcp), Column::Dhcp, "a unit's second interface cannot take DHCP");
            good = false;
        }
        // With DHCP the address fields are not looked at and the addresses stay empty. If dhcp is
        // neither 0 nor 1, it is unknown whether addresses are wanted, so they are not judged.
        if (dhcp == "0" && !ReadAddresses(field, value, change)) {
            good = false;
        }
        // Distinct records what it sees, so it runs only for a line that is good so far; otherwise
        // a later line could be refused as the duplicate of a line already rejected.
        if (good && Distinct(change, field)) {
            plan_.changes.push_back(std::move(change));
        }
    }

    template <class Field, class Value>
    bool ReadAddresses(const Field& field, const Value& value, Change& change) {
        const WrongEntry wrong = ReadNewAddresses(
            ParseAddressEntry(value(Column::Ip)), ParseAddressEntry(value(Column::Netmask)),
            ParseAddressEntry(value(Column::Gateway)), change.addresses);
        const std::array<std::pair<WrongEntry, Column>, 3> columns{{
            {WrongEntry::Ip, Column::Ip},
            {WrongEntry::Netmask, Column::Netmask},
            {WrongEntry::Gateway, Column::Gateway},
        }};
        for (const auto& [entry, column] : columns) {
            if (entry == wrong) {
                Error(field(column), column,
                      "wrong address " + Quoted(value(column)) + ": " + FOUR_NUMBERS +
                          (column == Column::Gateway ? ", or empty" : ""));
                return false;
            }
        }
        return true;
    }

    /// Whether the change names a unit interface and a fixed address no earlier line named.
    template <class Field>
    bool Distinct(const Change& change, const Field& field) {
        // ReadLine must have set idAt before this call.
        const int line = change.idAt->line;
        const auto [unit, newUnit] =
            unitLines_.emplace(std::make_pair(IdKey(change.id), change.secondInterface), line);
        if (!newUnit) {
            Error(field(Column::Id), Column::Id,
                  ShownText(change.id) + (change.secondInterface ? " (second interface)" : "") +
                      " is already on line " + std::to_string(unit->second));
            return false;
        }
        if (change.dhcp) {
            return true;
        }
        // First and second interfaces share this map, since an address may be given only once in
        // the whole plan.
        const auto [address, newAddress] = addressLines_.emplace(change.addresses.ip, line);
        if (!newAddress) {
            Error(field(Column::Ip), Column::Ip,
                  change.addresses.ip + " is already given on line " +
                      std::to_string(address->second));
            return false;
        }
        return true;
    }

    Plan plan_;
    // Index of each column in a record, the same for every line because ReadLine refuses other
    // widths.
    std::map<Column, std::size_t> positions_;
    std::size_t width_ = 0;
    std::map<std::pair<std::string, bool>, int> unitLines_;
    std::map<std::string, int> addressLines_;
};

}  // namespace

Plan ReadPlan(std::string_view text) {
    return PlanReader().Read(text);
}

}  // namespace quernet::cli
