#pragma once
// The record of commission: one CSV line per unit interface it gave an address, appended and
// flushed as soon as the result is known, so that a run that is killed loses nothing it did.
// Its first columns are those of a plan (id, name, dhcp, ip, netmask, gateway, idx, via), so that
// apply and audit read it; then the time, what the unit reported before, and the result. Read
// back when commission starts again: the units in it are not touched, their addresses not given.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "FoundUnit.h"
#include "UnitOutput.h"

namespace quernet::cli {

/// The header of the record.
inline constexpr std::string_view RECORD_CSV_HEADER =
    "id,name,dhcp,ip,netmask,gateway,idx,via,time,before,result";

struct RecordEntry {
    FoundUnit unit;                  // as it answered before (ID, name, Idx, interface)
    CsvConfiguration configuration;  // what it was given
    std::string time;                // when the result was known
    std::string result;              // "verified", or why not
};

class CommissionRecord {
  public:
    /// The record at `path`, made when there is none, else read: nullopt, with `error` set, when
    /// it is not a regular file, cannot be opened or read, or holds something else than a record.
    static std::optional<CommissionRecord> Open(const std::string& path, std::string& error);

    CommissionRecord(CommissionRecord&& other) noexcept;
    CommissionRecord& operator=(CommissionRecord&&) = delete;
    CommissionRecord(const CommissionRecord&) = delete;
    CommissionRecord& operator=(const CommissionRecord&) = delete;
    ~CommissionRecord();

    /// Whether the record has a line for this unit interface (its ID as IdKey and its Idx).
    bool Holds(const UnitFields& fields) const;
    /// The fixed addresses given in it, to give none of them again.
    const std::vector<Ipv4Address>& Given() const { return given_; }
    /// Lines in it.
    std::size_t Lines() const { return lines_; }

    /// Appends `entry` as one line and flushes it to the disk; the error number when that failed.
    int Append(const RecordEntry& entry);

  private:
    explicit CommissionRecord(int fd) : fd_(fd) {}
    /// Reads the lines `text` holds; an error message when it is not a record.
    std::optional<std::string> Read(std::string_view text);
    /// Writes all of `text` and flushes it; the error number when that failed.
    int Write(std::string_view text);

    int fd_;
    std::unordered_set<std::string> units_;
    std::vector<Ipv4Address> given_;
    std::size_t lines_ = 0;
};

}  // namespace quernet::cli
