#pragma once
// The delivery engine of set and apply: brings the units of a plan to the planned
// configuration. A line whose unit already reports it gets nothing. The others get their
// command from the interfaces their units were heard on (units elsewhere need not take it in),
// paced so that the slowest unit on the segment keeps up (each hears every command);
// then the units' countdown and a find that shows which took it; then the lines that report
// something else or were not heard get their command again, a bounded number of times, each
// attempt paced and followed by its countdown and find.

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "Change.h"
#include "ConfigCommand.h"
#include "DeliveryOptions.h"
#include "EndpointSet.h"
#include "FoundUnit.h"
#include "RateLimiter.h"
#include "RetryBook.h"
#include "Session.h"

namespace quernet::cli {

/// The command for a change to `target`: its ID as the unit sent it, its Idx.
ConfigCommand CommandFor(const Change& change, const FoundUnit& target);
ConfigCommand CommandFor(const Change& change, const UnitFields& fields);

class Delivery {
  public:
    enum class Ending {
        Done,           // every line has its result in Book()
        NetworkFailed,  // a command or a find went out on no interface; the user has been told;
                        // the lines not reached keep the state they had
    };

    /// The lines of `changes`, each for the unit interface at the same place of `targets` as
    /// the first find showed it (null when none answered: NotFound). A command must be able to
    /// carry each target's ID, as it can when the ID matched a change's checked one. Keeps the
    /// spans, which must outlive it.
    Delivery(Session& session, std::span<const Change> changes,
             std::span<const FoundUnit* const> targets, const DeliveryOptions& options);

    /// Sends, verifies and sends again until every line is verified or has had its attempts;
    /// then finds again for the units not heard since their last command, until the verify
    /// timeout. Once only.
    Ending Run();

    /// Where each line stands; before Run, what the first find shows.
    const RetryBook& Book() const { return book_; }
    std::span<const Change> Changes() const { return changes_; }
    std::span<const FoundUnit* const> Targets() const { return targets_; }

  private:
    /// Sends the command of each line of `wave` (each unit at most once), paced; the longest
    /// countdown of them, or nothing when the network failed.
    std::optional<int> SendWave(std::span<const std::size_t> wave, int attempt);
    /// Sends `command` from each of the wave's interfaces, `via`: the first of a wave opens
    /// the endpoints; false when it went out on none.
    bool SendCommand(EndpointSet& endpoints, std::span<const std::string> via,
                     const std::string& command);
    /// One find for the units of `lines`, and what it shows for each; false when it failed.
    bool Verify(std::span<const std::size_t> lines);
    /// Waits as the window's countdown would, `ticks` ticks long.
    void Countdown(int ticks);
    /// Paces a wave whose commands go out from `interfaces` interfaces.
    void StartPace(std::size_t interfaces);

    Session& session_;
    std::span<const Change> changes_;
    std::span<const FoundUnit* const> targets_;
    DeliveryOptions options_;
    RetryBook book_;
    std::optional<RateLimiter> pace_;  // of the wave under way, from its first command on
};

}  // namespace quernet::cli
