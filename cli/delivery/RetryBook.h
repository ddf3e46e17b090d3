#pragma once
// The retry bookkeeping of a delivery: where each line of a plan stands, how many commands it
// has had, what its unit reported last, and so which lines the next attempt sends to.

#include <cstddef>
#include <optional>
#include <vector>

#include "FoundUnit.h"
#include "UnitIndex.h"

namespace quernet::cli {

enum class LineState {
    ToSend,        // its unit reports something else than planned; nothing sent yet
    Sent,          // its command went out and no find has looked since
    Verified,      // the find after its last command shows the planned configuration
    ReportsOther,  // the find after its last command shows something else
    NotSeen,       // the find after its last command did not hear its unit
    Unchanged,     // its unit reported the planned configuration before anything was sent
    NotFound,      // no unit answered with its ID
};

struct LineRecord {
    LineState state = LineState::ToSend;
    int attempts = 0;                   // commands sent to it
    std::optional<FoundUnit> reported;  // what its unit reported last, unless NotSeen or NotFound
};

/// How the lines ended, as the summary counts them.
struct Tally {
    std::size_t verified = 0;
    std::size_t unchanged = 0;
    std::size_t notVerified = 0;  // reports other, not seen, or sent and not looked at
    std::size_t notSent = 0;      // not found, or not reached before the network failed
};

class RetryBook {
  public:
    /// `lines` lines, each NotFound until Surveyed, each to get at most `attempts` commands.
    RetryBook(std::size_t lines, int attempts);

    /// What the line's unit reported before anything was sent: Unchanged when that is the
    /// planned configuration, else ToSend.
    void Surveyed(std::size_t line, const FoundUnit& reported, bool asPlanned);

    /// The lines that the next attempt sends to, in order: not yet sent, or not shown verified
    /// by the find after their last command, and with attempts left.
    std::vector<std::size_t> Due() const;
    /// The lines that the find after their last command did not hear.
    std::vector<std::size_t> Unseen() const;

    /// The line's command went out once more.
    void Sent(std::size_t line);
    /// What a find after the line's last command shows.
    void Heard(std::size_t line, Verification verification);

    const LineRecord& operator[](std::size_t line) const { return lines_[line]; }
    std::size_t Size() const { return lines_.size(); }
    Tally Count() const;

  private:
    /// The lines in `state`, with attempts left when `due`.
    std::vector<std::size_t> Lines(bool (*wanted)(LineState), bool due) const;

    std::vector<LineRecord> lines_;
    int attempts_;
};

}  // namespace quernet::cli
