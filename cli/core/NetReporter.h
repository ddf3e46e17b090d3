#pragma once
// What a network operation reports while a subcommand runs: the find's progress line, and the
// failures in words on standard error. Refused interfaces are told after the operation, where
// the window would show the box of the first, and each only once in a subcommand however many
// of its operations it refuses.

#include <cstddef>
#include <iosfwd>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "NetObserver.h"
#include "Progress.h"
#include "Sockets.h"

namespace quernet::cli {

class NetReporter final : public NetObserver {
  public:
    NetReporter(Sockets& sockets, std::ostream& err, Progress& progress)
        : sockets_(sockets), err_(err), progress_(progress) {}

    /// A unit interface kept by the find under way, for the progress line.
    void Heard() { ++answered_; }

    /// Names each interface refused since the last time that was not named before; false when
    /// no interface was refused since the last time.
    bool TellRefusals();
    /// Every interface refused so far, in order.
    std::span<const RefusedInterface> Refused() const { return refused_; }

    void ShowProblem(NetProblem problem) override;
    void ShowBindFailed(unsigned error) override;
    void InterfaceRefused(const RefusedInterface& refused) override;
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void ShowFindProgress(int lower, int upper, int step) override;
    void StepFindProgress() override;
    void HideFindProgress() override;

  private:
    Sockets& sockets_;
    std::ostream& err_;
    Progress& progress_;
    int passes_ = 0;                                      // of the find under way
    std::size_t answered_ = 0;                            // unit interfaces kept by it so far
    std::vector<RefusedInterface> refused_;               // by the operations so far, in order
    std::size_t refusalsSeen_ = 0;                        // of refused_, by TellRefusals
    std::set<std::pair<std::string, Ipv4Address>> told_;  // interfaces named
};

}  // namespace quernet::cli
