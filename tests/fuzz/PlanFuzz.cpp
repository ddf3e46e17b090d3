// Arbitrary bytes as a plan, and as a cell of the CSV that find writes: reading a plan never
// fails to name where an error is, takes only changes that can be sent, and any text written
// as a cell reads back as that text. Aborts on the first broken property.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ConfigCommand.h"
#include "Csv.h"
#include "Plan.h"
#include "ShownText.h"

namespace {

void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

/// Lines of `text` as the reader counts them.
int Lines(std::string_view text) {
    int lines = 1;
    for (const char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines;
}

void CheckPlan(std::string_view text) {
    const quernet::cli::Plan plan = quernet::cli::ReadPlan(text);
    for (const quernet::cli::PlanError& error : plan.errors) {
        Check(error.at.line >= 1 && error.at.line <= Lines(text) + 1, "an error's line exists");
        Check(error.at.column >= 1, "an error has a column");
        Check(!error.message.empty(), "an error says what is wrong");
    }
    if (!plan.errors.empty()) {
        return;
    }
    for (const quernet::cli::Change& change : plan.changes) {
        Check(quernet::IsSendableId(change.id), "a change's ID can be sent");
        Check(change.idAt.has_value(), "a change knows its line");
        Check(!(change.dhcp && change.secondInterface), "no DHCP for a second interface");
        Check(change.dhcp == change.addresses.ip.empty(), "addresses exactly without DHCP");
    }
}

void CheckCell(std::string_view bytes) {
    // Units' bytes are Latin-1: as UTF-8 they are any text, controls included.
    const std::string text = quernet::cli::Latin1ToUtf8(bytes);
    const std::string cell = quernet::cli::CsvCell(text);
    for (const char c : cell) {
        const auto byte = static_cast<unsigned char>(c);
        Check(byte >= 0x20 && byte != 0x7F, "a cell holds no control byte");
    }
    const std::string_view content =
        cell.starts_with('"') ? std::string_view{cell}.substr(1, cell.size() - 2) : cell;
    Check(content.size() < 2 ||
              std::string_view("=+-@").find(content.front()) == std::string_view::npos,
          "a cell starts no formula");
    const quernet::cli::CsvReading reading = quernet::cli::ReadCsv(cell + '\n');
    Check(!reading.errorAt && reading.records.size() == (text.empty() ? 0U : 1U),
          "a cell reads as one record");
    Check(text.empty() || (reading.records[0].size() == 1 && reading.records[0][0].text == text),
          "a cell reads back as its text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckPlan(bytes);
    CheckCell(bytes.substr(0, 256));
    return 0;
}
