#include "TextExtents.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Text.h"

namespace {

constexpr std::int32_t NOT_MEASURED = std::numeric_limits<std::int32_t>::min();
constexpr std::size_t PAIRS = std::size_t{256} * 256;

// A soft hyphen shows only at the end of a line. Control characters are measured as the
// symbols a list draws for them, laid out whole: rare in a unit's text, and not worth a check
// of their own that the sums hold for symbols that may come from another font.
bool IsContextCharacter(char c) {
    return IsControlByte(static_cast<unsigned char>(c)) || c == '\xAD';
}

// Texts on which the sums are checked against Qt's own layout before they are trusted: a unit
// row, letter pairs that fonts commonly kern or join, and every character that is summed.
std::vector<std::string> SampleTexts() {
    std::vector<std::string> samples = {
        "0A1B2C 0 192.168.100.101   255.255.255.0   0.0.0.0         Lab bench 2",
        "AVAWAYATLTLYPAToTaTeTyVaWaYoFAfifjflffiffl \"q\" 'a' (x) [y] {z} r, r. y, v.",
    };
    std::string ascii;
    std::string latin1;
    for (int c = 1; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        if (!IsContextCharacter(ch)) {
            (c < 0x7F ? ascii : latin1) += ch;
        }
    }
    samples.push_back(ascii);
    samples.push_back(latin1);
    return samples;
}

// Rounded as Qt rounds its layout's width.
int Rounded(long width) {
    return static_cast<int>((width + 32) >> 6);
}

}  // namespace

TextExtents::TextExtents(const QFont& font) : font_(font) {
    advances_.fill(NOT_MEASURED);
}

const QFontMetrics& TextExtents::Metrics() const {
    if (!metrics_) {
        metrics_.emplace(font_);
    }
    return *metrics_;
}

const QFontMetricsF& TextExtents::Exact() const {
    if (!exact_) {
        exact_.emplace(font_);
    }
    return *exact_;
}

int TextExtents::Width(std::string_view text) const {
    if (AddsUpInThisFont()) {
        const Summed summed = Sum(text);
        if (!summed.hasContextCharacter) {
            return Rounded(summed.width);
        }
    }
    return Metrics().horizontalAdvance(WithVisibleControls(ToQString(text)));
}

int TextExtents::EstimatedWidth(std::string_view text) const {
    long width = 0;
    for (const char c : text) {
        width += Advance(static_cast<unsigned char>(c));
    }
    return Rounded(width);
}

TextExtents::Fixed TextExtents::Measure(std::string_view text) const {
    return static_cast<Fixed>(
        std::lround(Exact().horizontalAdvance(WithVisibleControls(ToQString(text))) * 64));
}

TextExtents::Fixed TextExtents::Advance(unsigned char c) const {
    Fixed& advance = advances_[c];
    if (advance == NOT_MEASURED) {
        const char ch = static_cast<char>(c);
        advance = Measure(std::string_view(&ch, 1));
    }
    return advance;
}

TextExtents::Fixed TextExtents::PairCorrection(unsigned char left, unsigned char right) const {
    if (pairs_.empty()) {
        pairs_.assign(PAIRS, NOT_MEASURED);
    }
    Fixed& correction = pairs_[left * 256U + right];
    if (correction == NOT_MEASURED) {
        const char pair[] = {static_cast<char>(left), static_cast<char>(right)};
        correction = Measure(std::string_view(pair, 2)) - Advance(left) - Advance(right);
    }
    return correction;
}

TextExtents::Summed TextExtents::Sum(std::string_view text) const {
    // Usually one text starts with the other: one comparison of memory finds that.
    std::size_t shared = std::min(text.size(), summed_.size());
    if (std::memcmp(text.data(), summed_.data(), shared) != 0) {
        shared = static_cast<std::size_t>(
            std::mismatch(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(shared),
                          summed_.begin())
                .first -
            text.begin());
    }
    summed_.resize(shared);
    prefixSums_.resize(shared);
    if (firstContextCharacter_ >= shared) {
        firstContextCharacter_ = std::string::npos;
    }
    for (std::size_t i = shared; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        long sum = Advance(c);
        if (i > 0) {
            sum += prefixSums_[i - 1] + PairCorrection(static_cast<unsigned char>(text[i - 1]), c);
        }
        if (IsContextCharacter(text[i]) && firstContextCharacter_ == std::string::npos) {
            firstContextCharacter_ = i;
        }
        summed_.push_back(text[i]);
        prefixSums_.push_back(sum);
    }
    return {text.empty() ? 0 : prefixSums_.back(), firstContextCharacter_ != std::string::npos};
}

bool TextExtents::AddsUpInThisFont() const {
    if (!addsUp_) {
        const std::vector<std::string> samples = SampleTexts();
        addsUp_ = std::all_of(samples.begin(), samples.end(), [this](const std::string& sample) {
            return Sum(sample).width == Measure(sample);
        });
    }
    return *addsUp_;
}
