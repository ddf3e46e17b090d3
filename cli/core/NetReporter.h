#pragma once
// What a network operation reports while a subcommand runs: the find's progress line, and the
// failures in words on standard error. An operation tells of its refused interfaces once, after
// it, where the window would show the box of the first.

#include <cstddef>
#include <iosfwd>
#include <span>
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

    /// Names each interface refused since the last time; false when there is none.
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
    int passes_ = 0;                         // of the find under way
    std::size_t answered_ = 0;               // unit interfaces kept by it so far
    std::vector<RefusedInterface> refused_;  // by the operations so far, in order
    std::size_t refusalsTold_ = 0;           // of refused_
};

}  // namespace quernet::cli
