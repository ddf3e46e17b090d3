/*
 * Keeps the record file and its picture in memory in step. Open checks the file, then writes the
 * header into an empty one or has Read load the lines of an existing one into the set of unit keys
 * and the list of addresses. Append formats a line, has Write put it on the disk, and only then
 * adds to the same set and list, so Holds and Given answer alike for old and new lines. The object
 * owns the descriptor from Open to its destructor.
 */
#include "CommissionRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <utility>

#include "AddressEntry.h"
#include "Csv.h"
#include "ShownText.h"
#include "UnitIndex.h"

namespace quernet::cli {
namespace {

// Read, Append and Holds must all build the key here, or a unit already recorded would not be
// found. The line feed keeps the end of the ID from running into the Idx.
std::string UnitKey(std::string_view id, std::string_view idx) {
    return IdKey(id) + '\n' + std::string(idx);
}

/// Everything `fd` holds, from its start; nullopt (errno set) when it could not be read.
std::optional<std::string> ReadAll(int fd) {
    std::string text;
    char buffer[65536];
    // pread takes its own offset, so the result does not depend on the descriptor's position; an
    // interrupted call is repeated at the same offset.
    for (off_t at = 0;;) {
        const ssize_t got = pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
}

}  // namespace

std::optional<CommissionRecord> CommissionRecord::Open(const std::string& path,
                                                       std::string& error) {
    // Not blocking, so that a FIFO given for a record is refused rather than waited on; no
    // terminal becomes ours by it.
    const int fd =
        open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    // From here `record` owns `fd`, so each early return below closes it.
    CommissionRecord record(fd);
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    // Checked before ReadAll, since pread needs a file that can seek.
    if (!S_ISREG(status.st_mode)) {
        error = "not a regular file";
        return std::nullopt;
    }
    const std::optional<std::string> text = ReadAll(fd);
    if (!text) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    // An empty file, just made or found so, gets the header and counts no lines; it need not go
    // through Read.
    if (text->empty()) {
        if (const int failed = record.Write(std::string(RECORD_CSV_HEADER) + '\n')) {
            error = std::strerror(failed);
            return std::nullopt;
        }
    } else if (auto wrong = record.Read(*text)) {
        error = std::move(*wrong);
        return std::nullopt;
    }
    return record;
}

// The source is left with -1, which its destructor skips; otherwise the descriptor would be closed
// while the new object still uses it. Open relies on this when it returns its local record.
CommissionRecord::CommissionRecord(CommissionRecord&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      units_(std::move(other.units_)),
      given_(std::move(other.given_)),
      lines_(other.lines_) {}

CommissionRecord::~CommissionRecord() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

std::optional<std::string> CommissionRecord::Read(std::string_view text) {
    const CsvReading reading = ReadCsv(text);
    if (reading.errorAt) {
        return "line " + std::to_string(reading.errorAt->line) + ": " + reading.error;
    }
    if (reading.records.empty()) {
        return "not a record of commission: no header";
    }
    const CsvRecord& header = reading.records.front();
    // Columns are found by name, the first match winning, so reading depends neither on their
    // order nor on the absence of others.
    const auto column = [&header](std::string_view name) -> std::optional<std::size_t> {
        const auto at = std::find_if(header.begin(), header.end(),
                                     [name](const CsvField& field) { return field.text == name; });
        return at == header.end() ? std::nullopt
                                  : std::optional(static_cast<std::size_t>(at - header.begin()));
    };
    const auto id = column("id");
    const auto idx = column("idx");
    const auto ip = column("ip");
    // The result column only has to exist: its cells are not looked at, so a unit counts as held
    // whatever its result was.
    if (!id || !idx || !ip || !column("result")) {
        return "not a record of commission: its header is not " + std::string(RECORD_CSV_HEADER);
    }
    for (std::size_t line = 1; line < reading.records.size(); ++line) {
        const CsvRecord& record = reading.records[line];
        // A cell missing from a short line reads as empty. The file is UTF-8 but units report
        // Latin-1 bytes, so the text is turned back for its key to equal the one Append and Holds
        // make; text that does not fit Latin-1 is kept as it is.
        const auto cell = [&record](std::size_t at) {
            return at < record.size() ? Utf8ToLatin1(record[at].text).value_or(record[at].text)
                                      : std::string();
        };
        units_.insert(UnitKey(cell(*id), cell(*idx)));
        if (const auto address = ParseFullAddress(cell(*ip))) {
            given_.push_back(*address);
        }
        ++lines_;
    }
    return std::nullopt;
}

bool CommissionRecord::Holds(const UnitFields& fields) const {
    return units_.contains(UnitKey(fields.id, fields.idx));
}

int CommissionRecord::Append(const RecordEntry& entry) {
    std::ostringstream line;
    WriteUnitCsvLine(line, entry.unit, entry.configuration);
    std::string text = std::move(line).str();
    text.pop_back();  // its line end, after which the record's own columns go
    text += ',' + CsvCell(entry.time) + ',' + CsvCell(ReportedConfiguration(entry.unit.Fields())) +
            ',' + CsvCell(entry.result) + '\n';
    // Memory changes only after the line is written and flushed, so a failed Append leaves Holds,
    // Given and Lines as they were.
    if (const int failed = Write(text)) {
        return failed;
    }
    const UnitFields fields = entry.unit.Fields();
    units_.insert(UnitKey(fields.id, fields.idx));
    // An ip that does not parse as a full address adds nothing to the given ones, yet the line
    // still counts.
    if (const auto address = ParseFullAddress(entry.configuration.ip)) {
        given_.push_back(*address);
    }
    ++lines_;
    return 0;
}

int CommissionRecord::Write(std::string_view text) {
    // One write for the line where it fits, so that a kill never leaves half of one behind.
    while (!text.empty()) {
        const ssize_t wrote = write(fd_, text.data(), text.size());
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote < 0) {
            return errno;
        }
        // write may take only part of the text; the next turn goes on with the rest.
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
    // Without the flush a line could still sit in the system's cache when Append reports success.
    return fdatasync(fd_) == 0 ? 0 : errno;
}

}  // namespace quernet::cli
