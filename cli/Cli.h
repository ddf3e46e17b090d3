#pragma once
// quernet-cli: what runs each subcommand, on the sockets its caller gives.

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <span>
#include <vector>

#include "Change.h"
#include "CommandLine.h"
#include "ConfigCommand.h"
#include "Discovery.h"
#include "ExitStatus.h"
#include "FoundUnit.h"
#include "Host.h"
#include "NetObserver.h"
#include "Progress.h"
#include "Sockets.h"
#include "UnitIndex.h"

namespace quernet::cli {

/// What the program works with: main gives the real ones, tests fakes. The sockets' clock
/// times the countdown and the verify timeout, so that tests drive them with the fake.
struct Environment {
    Sockets& sockets;
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false;
    /// What doctor reads of the computer; doctor cannot run without it.
    Host* host = nullptr;
};

/// One discovery run's unit interfaces, in the window's order.
struct Discovery {
    FindResult result = FindResult::Failed;
    std::vector<FoundUnit> units;
};

/// What became of one change.
struct ChangeOutcome {
    bool sent = false;
    Verification verification;
};

struct Delivery {
    std::vector<ChangeOutcome> outcomes;  // one per change, in order
    bool networkFailed = false;           // not every command went out, or a find failed
};

class Cli : private NetObserver {
  public:
    explicit Cli(Environment& environment);

    /// Runs the command line `args`, the program's name first.
    ExitStatus Run(std::span<const char* const> args);

  private:
    // The subcommands, each in the file of its own name.
    ExitStatus Find(const FindRequest& request);
    ExitStatus Set(const SetRequest& request);
    ExitStatus Apply(const ApplyRequest& request);
    ExitStatus Doctor(const DoctorRequest& request);

    /// Usage when a name is not one of a local IPv4 interface (the user is told which there
    /// are), NetworkFailure when they cannot be read; nothing when every name is one.
    std::optional<ExitStatus> UnknownInterface(std::span<const std::string> names);

    /// One discovery run, with where each reply came from.
    Discovery Discover(FindOptions options);

    /// Sends each change to its target, in rounds that give each unit one command and wait for
    /// the longest countdown of the round; then, with a verify timeout, finds until every change
    /// shows or the timeout has passed. A later find ends as soon as `answering` unit interfaces
    /// (as many as the first find saw) have answered.
    Delivery SendAndVerify(std::span<const Change> changes,
                           std::span<const FoundUnit* const> targets, std::size_t answering,
                           std::optional<std::chrono::milliseconds> verifyTimeout);
    /// Waits as the window's countdown would, `ticks` ticks long.
    void Countdown(int ticks);

    /// What the user is told when a change has no single target.
    void TellNoTarget(const Change& change, const Target& target, std::string_view where);

    // What a network operation reports while it runs.
    void ShowProblem(NetProblem problem) override;
    void ShowBindFailed(unsigned error) override;
    void InterfaceRefused(const RefusedInterface& refused) override;
    /// Names each interface refused since the last time; false when there is none. An operation
    /// tells of its refusals once, after it, through the box of the first.
    bool TellRefusals();
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void ShowFindProgress(int lower, int upper, int step) override;
    void StepFindProgress() override;
    void HideFindProgress() override;

    Environment& env_;
    Progress progress_;
    int passes_ = 0;                         // of the find under way
    std::size_t answered_ = 0;               // unit interfaces kept by it so far
    std::vector<RefusedInterface> refused_;  // by the operations so far, in order
    std::size_t refusalsTold_ = 0;           // of refused_
};

/// An interface that refused, for people: "eth1 (10.0.9.1): sendto failed with error 1
/// (Operation not permitted)".
std::string RefusalText(const RefusedInterface& refused);

/// The command for a change to `target`: its ID as the unit sent it, its Idx.
ConfigCommand CommandFor(const Change& change, const FoundUnit& target);

}  // namespace quernet::cli
