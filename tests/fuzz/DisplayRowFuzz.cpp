// Arbitrary reply bytes through everything that follows a discovery run: normalisation, the
// display row, the cut back into the selected unit and the command text built from it. Replies
// built from fields, as units send them, must cut back into those fields; whatever the bytes,
// the display row only moves blanks, and no command text holds a control character. Aborts on
// the first broken property.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "ConfigCommand.h"
#include "DisplayRow.h"
#include "DottedAddress.h"
#include "UnitProtocol.h"
#include "UnitRow.h"

// Only clang's coverage instrumentation can be switched off; the replay build is not traced.
#ifdef __clang__
#define QUERNET_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define QUERNET_NO_COVERAGE
#endif

namespace {

using quernet::SelectedUnitFields;

constexpr std::size_t MAX_DATAGRAM = 300;
constexpr std::size_t ADDRESS_FIELD = 15;

void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

/// Widths of a font chosen by the input from a few numbers: each byte 0 to 15 pixels wide, a
/// blank possibly none, neighbouring bytes of different widths.
class Font {
  public:
    explicit Font(FuzzedDataProvider& input) {
        const int blank = input.ConsumeIntegralInRange(0, 15);
        const int base = input.ConsumeIntegralInRange(0, 8);
        const int spread = input.ConsumeIntegralInRange(1, 8);
        const int step = input.ConsumeIntegralInRange(1, 255);
        for (std::size_t c = 0; c < widths_.size(); ++c) {
            widths_[c] = base + static_cast<int>(c * static_cast<std::size_t>(step)) % spread;
        }
        widths_[' '] = blank;
    }

    // The display row measures often; tracing this loop's compares would cost most of the run
    // and guide nothing in the code under test.
    QUERNET_NO_COVERAGE int operator()(std::string_view text) const {
        int width = 0;
        for (const char c : text) {
            width += widths_[static_cast<unsigned char>(c)];
        }
        return width;
    }

  private:
    std::array<int, 256> widths_{};
};

/// Bytes for a field: no blank (it ends a field) and no NUL (it ends a reply's main text).
std::string FieldBytes(FuzzedDataProvider& input, std::size_t minLength, std::size_t maxLength) {
    std::string field =
        input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(minLength, maxLength));
    for (char& c : field) {
        if (c == ' ' || c == '\0') {
            c = static_cast<char>('!' + static_cast<unsigned char>(c) % 64);
        }
    }
    while (field.size() < minLength) {
        field += 'x';
    }
    return field;
}

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string()
                                      : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

/// A reply laid out as units lay it out, and the fields the selection must read from it.
std::string WellFormedReply(FuzzedDataProvider& input, SelectedUnitFields& fields) {
    fields.id = FieldBytes(input, quernet::UNIT_ID_LEN, quernet::UNIT_ID_LEN);
    fields.dhcp = FieldBytes(input, 1, 1);
    std::string text = fields.id + ' ' + fields.dhcp + ' ';
    for (std::string* address : {&fields.ip, &fields.netmask, &fields.gateway}) {
        *address = FieldBytes(input, 1, ADDRESS_FIELD);
        const std::string padding(ADDRESS_FIELD - address->size(), ' ');
        text += (input.ConsumeBool() ? padding + *address : *address + padding) + ' ';
    }
    std::string name = input.ConsumeBytesAsString(input.ConsumeIntegralInRange(0, 60));
    std::replace(name.begin(), name.end(), '\0', '.');
    fields.name = Trimmed(name);
    const int number = input.ConsumeIntegralInRange(-1, 8);  // -1: no index part
    fields.idx = number < 0 ? "-" : std::string(1, static_cast<char>('1' + number));
    return text + name +
           (number < 0 ? std::string() : std::string{'\0', ' ', static_cast<char>('0' + number)});
}

/// What the display may do to a unit row: put blanks in and take blanks out, nothing else, and
/// never touch the ID and the blank after it.
void CheckOnlyBlanksMoved(const std::string& row, const std::string& shown) {
    const auto withoutBlanks = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        return text;
    };
    Check(withoutBlanks(row) == withoutBlanks(shown), "the display moves blanks only");
    Check(shown.compare(0, quernet::UNIT_ID_LEN + 1, row, 0, quernet::UNIT_ID_LEN + 1) == 0,
          "the ID and its blank stay");
}

bool IsPlainAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= ' ' && byte < 0x7F;
    });
}

/// "Send" for a unit cut from a line: a command only for an ID the selection accepts, and then
/// one line of printable text that starts with that ID.
void CheckCommand(FuzzedDataProvider& input, const SelectedUnitFields& unit) {
    const auto dotted = [&input] {
        return quernet::DottedAddress(input.ConsumeIntegral<std::uint32_t>());
    };
    const quernet::ConfigCommand command{unit.id,  input.ConsumeIntegralInRange(0, 1),
                                         dotted(), dotted(),
                                         dotted(), unit.idx.empty() ? '\0' : unit.idx.front()};
    const std::optional<std::string> text = quernet::BuildCommandText(command);
    Check(text.has_value() == quernet::IsSendableId(unit.id), "a command for sendable IDs only");
    if (text) {
        Check(IsPlainAscii(*text), "no control character in a command");
        Check(text->starts_with(unit.id + ' '), "the command starts with the ID as listed");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const Font font(input);
    SelectedUnitFields sent;
    const bool wellFormed = input.ConsumeBool();
    const std::string datagram =
        wellFormed ? WellFormedReply(input, sent)
                   : input.ConsumeBytesAsString(
                         input.ConsumeIntegralInRange<std::size_t>(0, MAX_DATAGRAM));
    const std::string row = quernet::NormaliseReply(datagram);
    if (!quernet::IsShownUnitRow(row)) {
        Check(!wellFormed, "a reply laid out as units send it is listed");
        return 0;
    }
    const std::string shown = quernet::MakeDisplayRow(row, font);
    CheckOnlyBlanksMoved(row, shown);
    const std::optional<SelectedUnitFields> cut = quernet::CutDisplayRow(shown);
    if (wellFormed) {
        Check(cut.has_value(), "a well-formed line can be cut");
        Check(cut->id == sent.id && cut->dhcp == sent.dhcp && cut->ip == sent.ip &&
                  cut->netmask == sent.netmask && cut->gateway == sent.gateway &&
                  cut->name == sent.name && cut->idx == sent.idx,
              "the cut gives back the fields the reply was made of");
    }
    if (cut) {
        CheckCommand(input, *cut);
    }
    return 0;
}
