#pragma once
// The datagrams of one socket, taken from the kernel a batch at a time and handed out one by one.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "ErrorOr.h"
#include "PosixCalls.h"

namespace quernet {

/// When every unit answers a probe, thousands of replies wait at once; a system call for each
/// was the largest part of what a find costs the computer.
class ReadAhead {
  public:
    /// Datagrams one system call may take.
    static constexpr std::size_t BATCH = 16;
    /// Bytes kept of a datagram read ahead: the most a single Ethernet frame carries, far more
    /// than any reply. A reader with a larger buffer gets no more than this of it.
    static constexpr std::size_t SLOT_BYTES = 1536;

    /// Whether datagrams taken from the kernel wait to be handed out.
    bool Holds() const { return next_ < count_; }

    /// The next datagram of `fd`, as much of it as fits stored into `buffer`; takes the next
    /// batch from `fd` once the last is handed out.
    ErrorOr<posix::Received> Next(int fd, std::span<char> buffer);

  private:
    std::vector<char> storage_ = std::vector<char>(BATCH * SLOT_BYTES);
    std::array<posix::Received, BATCH> got_{};
    std::size_t next_ = 0;
    std::size_t count_ = 0;
};

}  // namespace quernet
