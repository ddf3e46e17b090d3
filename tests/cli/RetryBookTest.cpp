// The retry bookkeeping: which lines each attempt sends to, what each ends as, and the summary.

#include <gtest/gtest.h>

#include "RetryBook.h"

namespace quernet::test {
namespace {

using cli::LineState;
using cli::RetryBook;
using cli::Verdict;
using cli::Verification;

using Lines = std::vector<std::size_t>;

// Takes a RetryBook through surveys, sends and verdicts without a network, and reads back which
// lines are due, unseen or counted. The calls follow the order of a run: Surveyed for a line that
// was found, then rounds of Due, Sent and Heard until nothing is due. The rows that Unit builds
// differ by IP alone, which is enough to tell which report a line has kept.
cli::FoundUnit Unit(const std::string& ip) {
    return {"5E6F70 0 " + ip + " 255.255.255.0 0.0.0.0 Name 1", "eth0", 0, 0};
}

Verification Heard(Verdict verdict, const std::string& ip = "10.0.0.9") {
    return {verdict, verdict == Verdict::NotSeen ? std::nullopt : std::optional(Unit(ip))};
}

TEST(RetryBook, LinesAsPlannedOrNotFoundAreNeverDue) {
    RetryBook book(3, 5);
    book.Surveyed(0, Unit("10.0.0.1"), false);
    book.Surveyed(1, Unit("10.0.0.2"), true);
    EXPECT_EQ(book.Due(), (Lines{0}));
    EXPECT_EQ(book[1].state, LineState::Unchanged);
    EXPECT_EQ(book[1].reported->row, Unit("10.0.0.2").row);
    EXPECT_EQ(book[2].state, LineState::NotFound);
}

TEST(RetryBook, OnlyLinesNotVerifiedAfterTheirCommandAreDueAgain) {
    RetryBook book(3, 5);
    for (std::size_t line = 0; line < 3; ++line) {
        book.Surveyed(line, Unit("10.0.0.1"), false);
        book.Sent(line);
    }
    book.Heard(0, Heard(Verdict::Verified));
    book.Heard(1, Heard(Verdict::ReportsOther, "10.0.0.1"));
    book.Heard(2, Heard(Verdict::NotSeen));
    EXPECT_EQ(book.Due(), (Lines{1, 2}));
    EXPECT_EQ(book.Unseen(), (Lines{2}));
    // The survey had stored a row for this line; hearing NotSeen takes it away again.
    EXPECT_FALSE(book[2].reported) << "nothing reported after its last command";
    EXPECT_EQ(book[1].reported->row, Unit("10.0.0.1").row);
    EXPECT_EQ(book[0].attempts, 1);
}

TEST(RetryBook, LineOutOfAttemptsKeepsWhatItReportedAfterTheLast) {
    RetryBook book(1, 2);
    book.Surveyed(0, Unit("10.0.0.1"), false);
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_EQ(book.Due(), (Lines{0})) << attempt;
        book.Sent(0);
        book.Heard(0, Heard(Verdict::ReportsOther, "10.0.0.7"));
    }
    EXPECT_TRUE(book.Due().empty());
    EXPECT_EQ(book[0].state, LineState::ReportsOther);
    EXPECT_EQ(book[0].attempts, 2);
    EXPECT_EQ(book[0].reported->row, Unit("10.0.0.7").row);
}

TEST(RetryBook, LineHeardLateIsVerifiedAfterItsAttempts) {
    RetryBook book(1, 1);
    book.Surveyed(0, Unit("10.0.0.1"), false);
    book.Sent(0);
    book.Heard(0, Heard(Verdict::NotSeen));
    ASSERT_TRUE(book.Due().empty());
    ASSERT_EQ(book.Unseen(), (Lines{0}));
    // Running out of attempts ends the sending, not the listening: Unseen still lists the line,
    // and a late Verified replaces its NotSeen.
    book.Heard(0, Heard(Verdict::Verified));
    EXPECT_TRUE(book.Unseen().empty());
    EXPECT_EQ(book[0].state, LineState::Verified);
}

TEST(RetryBook, TallyCountsEveryLineOnce) {
    RetryBook book(7, 5);
    const Verdict verdicts[] = {Verdict::Verified, Verdict::Verified, Verdict::ReportsOther,
                                Verdict::NotSeen};
    for (std::size_t line = 0; line < 4; ++line) {
        book.Surveyed(line, Unit("10.0.0.1"), false);
        book.Sent(line);
        book.Heard(line, Heard(verdicts[line]));
    }
    book.Surveyed(4, Unit("10.0.0.1"), true);
    book.Surveyed(5, Unit("10.0.0.1"), false);  // not reached: the network failed
    const cli::Tally tally = book.Count();      // line 6 was not found
    EXPECT_EQ(tally.verified, 2U);
    EXPECT_EQ(tally.unchanged, 1U);
    EXPECT_EQ(tally.notVerified, 2U);
    EXPECT_EQ(tally.notSent, 2U);
}

}  // namespace
}  // namespace quernet::test
