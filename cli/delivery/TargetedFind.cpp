#include "TargetedFind.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "UnitFields.h"
#include "UnitIndex.h"

namespace quernet::cli {
namespace {

/// A unit interface as a change addresses it: the kind of interface, then the ID's key.
std::string Key(std::string_view id, bool secondInterface) {
    return (secondInterface ? '2' : '1') + IdKey(id);
}

/// The unit interfaces a find waits for, and when it probes again.
class Awaited {
  public:
    Awaited(std::span<const Change* const> changes, bool wholeWindow, AllHeard allHeard)
        : wholeWindow_(wholeWindow), allHeard_(std::move(allHeard)), heard_(changes.size()) {
        missing_.reserve(changes.size());
        for (std::size_t i = 0; i < changes.size(); ++i) {
            missing_[Key(changes[i]->id, changes[i]->secondInterface)].push_back(i);
        }
    }

    void Heard(const std::string& row, const ReplyOrigin& origin) {
        if (missing_.empty()) {
            return;
        }
        const UnitFields fields = CutUnitRow(row);
        const auto awaited = missing_.find(Key(fields.id, fields.idx == "2"));
        if (awaited == missing_.end()) {
            return;
        }
        for (const std::size_t change : awaited->second) {
            heard_[change] = FoundUnit{row, origin.via.name, origin.via.address, origin.from};
        }
        missing_.erase(awaited);
        if (missing_.empty() && allHeard_) {
            allHeard_(heard_);
        }
    }

    AfterPass After(int pass, std::size_t replies) {
        if (missing_.empty()) {
            return wholeWindow_ && pass < FIND_PASSES - 1 ? AfterPass::ListenOn : AfterPass::End;
        }
        // Replies the units already gave count too: thousands of them take a while to arrive,
        // and a unit still to be heard may be among the last.
        if (replies > 0 || pass - lastProbe_ < REPROBE_PASSES) {
            return AfterPass::ListenOn;
        }
        // The replies to the last probe have stopped coming.
        if (pass >= FIND_PASSES - 1 && probes_ >= PROBES_BEFORE_GIVING_UP) {
            return AfterPass::End;
        }
        lastProbe_ = pass;
        ++probes_;
        return AfterPass::ProbeAgain;
    }

  private:
    bool wholeWindow_;
    AllHeard allHeard_;
    std::unordered_map<std::string, std::vector<std::size_t>> missing_;  // key: the changes
    std::vector<FoundUnit> heard_;  // for each change, its unit interface once heard
    int lastProbe_ = -1;  // the pass after which the last probe went out; the first goes before
    int probes_ = 1;
};

}  // namespace

Discovery TargetedFind(Session& session, std::span<const Change* const> changes, bool wholeWindow,
                       AllHeard allHeard) {
    Awaited awaited(changes, wholeWindow, std::move(allHeard));
    FindOptions options;
    options.onRow = [&awaited](const std::string& row, const ReplyOrigin& origin) {
        awaited.Heard(row, origin);
    };
    options.afterPass = [&awaited](int pass, std::size_t replies) {
        return awaited.After(pass, replies);
    };
    options.passes = MAX_PASSES;
    return Discover(session, options);
}

}  // namespace quernet::cli
