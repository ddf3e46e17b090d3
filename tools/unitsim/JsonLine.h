#pragma once
// One JSON object on one line, for logs that tests read back.

#include <string>
#include <string_view>

namespace quernet::sim {

/// `bytes` as the text of a JSON string, quotes included: every byte stands for the character
/// of the same number (Latin-1); quote, backslash, control and non-ASCII bytes are escaped.
std::string JsonString(std::string_view bytes);

class JsonLine {
  public:
    JsonLine& Text(std::string_view key, std::string_view bytes);
    JsonLine& Number(std::string_view key, long long value);
    /// The object, without a line end.
    std::string Str() const { return body_ + '}'; }

  private:
    void Key(std::string_view key);

    std::string body_ = "{";
};

}  // namespace quernet::sim
