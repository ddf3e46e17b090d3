/*
 * Keeps the state of each plan line through a delivery and tells which lines still want a command.
 * Surveyed sets a line's starting state, Sent counts a command, and Heard records what the find
 * after it showed; Due and Unseen then pick lines from those states. All of them work on one
 * vector indexed by the line's place in the plan, and no index is checked, so callers must stay
 * below Size().
 */
#include "RetryBook.h"

#include <utility>

namespace quernet::cli {

RetryBook::RetryBook(std::size_t lines, int attempts)
    : lines_(lines, LineRecord{LineState::NotFound, 0, std::nullopt}), attempts_(attempts) {}

void RetryBook::Surveyed(std::size_t line, const FoundUnit& reported, bool asPlanned) {
    lines_[line] = {asPlanned ? LineState::Unchanged : LineState::ToSend, 0, reported};
}

std::vector<std::size_t> RetryBook::Due() const {
    return Lines(
        [](LineState state) {
            // Sent is left out: until Heard has recorded a find, it is not known whether the
            // command worked.
            return state == LineState::ToSend || state == LineState::ReportsOther ||
                   state == LineState::NotSeen;
        },
        true);
}

// Passes false for `due`, so lines that have used up their attempts are listed too.
std::vector<std::size_t> RetryBook::Unseen() const {
    return Lines([](LineState state) { return state == LineState::NotSeen; }, false);
}

void RetryBook::Sent(std::size_t line) {
    LineRecord& record = lines_[line];
    record.state = LineState::Sent;
    ++record.attempts;
}

void RetryBook::Heard(std::size_t line, Verification verification) {
    LineRecord& record = lines_[line];
    switch (verification.verdict) {
        case Verdict::Verified:
            record.state = LineState::Verified;
            break;
        case Verdict::ReportsOther:
            record.state = LineState::ReportsOther;
            break;
        case Verdict::NotSeen:
            record.state = LineState::NotSeen;
            break;
    }
    record.reported = std::move(verification.reported);
}

Tally RetryBook::Count() const {
    Tally tally;
    for (const LineRecord& record : lines_) {
        switch (record.state) {
            case LineState::Verified:
                ++tally.verified;
                break;
            case LineState::Unchanged:
                ++tally.unchanged;
                break;
            case LineState::Sent:
            case LineState::ReportsOther:
            case LineState::NotSeen:
                ++tally.notVerified;
                break;
            case LineState::ToSend:
            case LineState::NotFound:
                ++tally.notSent;
                break;
        }
    }
    return tally;
}

std::vector<std::size_t> RetryBook::Lines(bool (*wanted)(LineState), bool due) const {
    std::vector<std::size_t> lines;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        // With a limit of 3, a line is taken at 0, 1 and 2 attempts and left out at 3.
        if (wanted(lines_[i].state) && (!due || lines_[i].attempts < attempts_)) {
            lines.push_back(i);
        }
    }
    return lines;
}

}  // namespace quernet::cli
