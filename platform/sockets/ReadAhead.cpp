/*
 * Hands out one slot per call and asks the kernel for another batch only when the slots are used
 * up.
 */
#include "ReadAhead.h"

#include <algorithm>

namespace quernet {

ErrorOr<posix::Received> ReadAhead::Next(int fd, std::span<char> buffer) {
    if (!Holds()) {
        const auto batch = posix::RecvBatch(fd, storage_, SLOT_BYTES, got_);
        if (!batch) {
            return SystemError{batch.Error()};
        }
        next_ = 0;
        count_ = batch.Value();
    }
    const std::size_t slot = next_++;
    posix::Received received = got_[slot];
    // Only `stored` is cut to the buffer; `length` stays, so callers can still detect an oversize
    // datagram.
    received.stored = std::min(received.stored, buffer.size());
    std::copy_n(storage_.begin() + static_cast<std::ptrdiff_t>(slot * SLOT_BYTES), received.stored,
                buffer.begin());
    return received;
}

}  // namespace quernet
