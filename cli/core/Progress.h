#pragma once
// Progress on standard error while it is a terminal: one line, rewritten in place, gone when
// the step ends. Nothing at all when standard error is a file or a pipe.

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <string>

namespace quernet::cli {

class Progress {
  public:
    Progress(std::ostream& err, bool terminal) : err_(err), terminal_(terminal) {}
    ~Progress() { Clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Finding(std::chrono::milliseconds listened, std::size_t units);
    void Waiting(std::chrono::milliseconds left);
    /// `done` of the `total` commands of an attempt (counted from 1) have gone out.
    void Applying(int attempt, std::size_t done, std::size_t total);

    /// Takes the line away, so that what follows starts on a clean one.
    void Clear();

  private:
    void Show(const std::string& text);

    std::ostream& err_;
    bool terminal_;
    bool shown_ = false;
};

}  // namespace quernet::cli
