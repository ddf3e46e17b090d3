#pragma once
// Widths of 8-bit texts in one font, exactly as Qt measures them, without laying out each text.

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// QFontMetrics::horizontalAdvance of Latin-1 texts as a list draws them (control characters as
/// visible symbols, WithVisibleControls), summed from the advance of each character
/// and a correction for each pair of neighbours (kerning, and the word spacing that a run of
/// blanks gets once), each measured once when first needed. Texts with a character whose width
/// depends on more than its neighbour, and every text of a font whose sample texts do not add
/// up (one with ligatures), are laid out whole instead.
class TextExtents {
  public:
    explicit TextExtents(const QFont& font);

    int Width(std::string_view text) const;

    /// The characters' advances added up, without their pairs: off the laid-out width by no more
    /// than the text's kerning (and ligatures), for comparing texts cheaply.
    int EstimatedWidth(std::string_view text) const;

  private:
    /// Widths in 1/64 pixel, the unit of Qt's text layout, so sums round exactly as Qt's do.
    using Fixed = std::int32_t;

    struct Summed {
        long width;
        bool hasContextCharacter;
    };

    /// Qt's unrounded width of a whole text.
    Fixed Measure(std::string_view text) const;
    Fixed Advance(unsigned char c) const;
    Fixed PairCorrection(unsigned char left, unsigned char right) const;
    /// Sums the text, going on from the longest start it shares with the text summed before: a
    /// caller that measures ever longer texts of one line pays for each character once.
    Summed Sum(std::string_view text) const;
    /// Whether the sums equal the laid-out widths for sample texts of this font.
    bool AddsUpInThisFont() const;

    /// Made when first needed: a list box is made at start-up, and measures only after "Find".
    const QFontMetrics& Metrics() const;
    const QFontMetricsF& Exact() const;

    QFont font_;
    mutable std::optional<QFontMetrics> metrics_;
    mutable std::optional<QFontMetricsF> exact_;
    mutable std::optional<bool> addsUp_;
    mutable std::array<Fixed, 256> advances_{};
    mutable std::vector<Fixed> pairs_;
    mutable std::string summed_;
    /// The sum of the first i + 1 characters of summed_ at index i.
    mutable std::vector<long> prefixSums_;
    mutable std::size_t firstContextCharacter_ = std::string::npos;
};
