/*
 * Makes pseudo-random unit rows laid out as replies are: an id, a 0 or 1, three padded addresses
 * and a name, parted by blanks. VariedUnitRows seeds its own generator, so equal arguments give
 * equal rows within one build; CollidingUnitRows draws from the caller's generator and picks from
 * short lists, so that rows share ids and addresses. The draws come from one sequence through
 * Uniform: adding or moving one changes the rows that follow.
 */
#include "RandomUnitRows.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

namespace quernet::bench {
namespace {

using namespace std::string_literals;

// Both bounds can be drawn, and low must not exceed high.
int Uniform(std::mt19937& random, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
}

// Of the draws 0 to 99, 30 percent takes 0 to 29.
bool Chance(std::mt19937& random, int percent) {
    return Uniform(random, 0, 99) < percent;
}

std::string Address(std::mt19937& random) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", Uniform(random, 0, 255),
                  Uniform(random, 0, 255), Uniform(random, 0, 255), Uniform(random, 0, 255));
    return text;
}

/// An address field of a unit's reply: padded with blanks to 15 characters.
std::string PaddedAddress(std::mt19937& random) {
    std::string field = Address(random);
    field.resize(15, ' ');
    return field;
}

// Neither kind yields byte 0, with which the index part begins.
char NameByte(std::mt19937& random, NameBytes names) {
    if (names == NameBytes::Any) {
        return static_cast<char>(Uniform(random, 1, 255));
    }
    // Draws again for the control codes 0x7F to 0x9F and the soft hyphen 0xAD, which show no glyph
    // of their own.
    for (;;) {
        const int c = Uniform(random, 0x20, 0xFF);
        if (c < 0x7F || (c >= 0xA0 && c != 0xAD)) {
            return static_cast<char>(c);
        }
    }
}

/// What follows a reply's main text: nothing, or the index part of interface 0 or 1.
std::string IndexPart(std::mt19937& random) {
    switch (Uniform(random, 0, 2)) {
        case 0:
            // The s suffix keeps the zero bytes, four characters in all; a plain literal would end
            // at the first and add nothing.
            return "\0 0\0"s;
        case 1:
            return "\0 1\0"s;
        default:
            return "";
    }
}

/// A main text with a field cut short, the padding of an address dropped or blanks doubled.
std::string Malformed(std::mt19937& random, std::string main) {
    // The shortest main text has 58 characters: 9 for id and flag with their blanks, 3 times 16
    // for the addresses, 1 for the name. Each position drawn below lies within it; an erase or
    // insert past the end would throw.
    switch (Uniform(random, 0, 2)) {
        case 0:
            main.resize(static_cast<std::size_t>(Uniform(random, 7, 45)));
            break;
        case 1:
            main.erase(static_cast<std::size_t>(Uniform(random, 9, 40)),
                       static_cast<std::size_t>(Uniform(random, 1, 12)));
            break;
        default:
            main.insert(static_cast<std::size_t>(Uniform(random, 6, 56)),
                        static_cast<std::size_t>(Uniform(random, 1, 6)), ' ');
            break;
    }
    return main;
}

}  // namespace

UnitList VariedUnitRows(std::size_t count, std::uint32_t seed, NameBytes names) {
    std::mt19937 random(seed);
    UnitList rows;
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        char id[8];
        // An odd factor keeps the low 24 bits distinct for the first 16,777,216 rows while
        // scattering them: row 0 gets 000000, row 1 gets 3779B1.
        std::snprintf(id, sizeof id, "%06X", static_cast<unsigned>(i * 2654435761U) & 0xFFFFFFU);
        std::string main = std::string(id) + ' ' + (Chance(random, 30) ? '1' : '0') + ' ' +
                           PaddedAddress(random) + ' ' + PaddedAddress(random) + ' ' +
                           PaddedAddress(random) + ' ';
        for (int n = Uniform(random, 1, 30); n > 0; --n) {
            main += NameByte(random, names);
        }
        if (names == NameBytes::Any && Chance(random, 10)) {
            main = Malformed(random, main);
        }
        rows.push_back(NormaliseReply(main + IndexPart(random)));
    }
    return rows;
}

UnitList CollidingUnitRows(std::mt19937& random, std::size_t count) {
    // Some ids differ only in case, and some are not plain hexadecimal.
    static constexpr std::array<std::string_view, 12> IDS = {
        "00001F", "00001f", "0000A0", "0000a0", "0A1B2C", "000000",
        "Zzzzzz", "zz1234", "12zz34", "0x001F", "-0001F", "FFFFFF",
    };
    static constexpr std::array<std::string_view, 3> ADDRESSES = {
        "10.0.0.10      ", "10.0.0.1       ", "10.0.0.11      "};
    static constexpr std::string_view IDX = "122-x ";
    UnitList rows;
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string row(
            IDS[static_cast<std::size_t>(Uniform(random, 0, static_cast<int>(IDS.size()) - 1))]);
        if (Chance(random, 5)) {
            // Shorter than the compared prefix.
            row += ' ';
            row +=
                IDX[static_cast<std::size_t>(Uniform(random, 0, static_cast<int>(IDX.size()) - 1))];
            rows.push_back(row);
            continue;
        }
        row += Chance(random, 50) ? " 0 " : " 1 ";
        row += ADDRESSES[static_cast<std::size_t>(
            Uniform(random, 0, static_cast<int>(ADDRESSES.size()) - 1))];
        row += " 255.0.0.0       0.0.0.0         n" + std::to_string(Uniform(random, 0, 3)) + ' ';
        row += IDX[static_cast<std::size_t>(Uniform(random, 0, static_cast<int>(IDX.size()) - 1))];
        rows.push_back(row);
    }
    return rows;
}

}  // namespace quernet::bench
