#include "TargetedFind.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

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
    Awaited(std::span<const Change* const> changes, bool wholeWindow) : wholeWindow_(wholeWindow) {
        for (const Change* change : changes) {
            missing_.insert(Key(change->id, change->secondInterface));
        }
    }

    void Heard(const std::string& row) {
        const UnitFields fields = CutUnitRow(row);
        missing_.erase(Key(fields.id, fields.idx == "2"));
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
    std::unordered_set<std::string> missing_;
    int lastProbe_ = -1;  // the pass after which the last probe went out; the first goes before
    int probes_ = 1;
};

}  // namespace

Discovery TargetedFind(Session& session, std::span<const Change* const> changes, bool wholeWindow) {
    Awaited awaited(changes, wholeWindow);
    FindOptions options;
    options.onRow = [&awaited](const std::string& row, const ReplyOrigin&) { awaited.Heard(row); };
    options.afterPass = [&awaited](int pass, std::size_t replies) {
        return awaited.After(pass, replies);
    };
    options.passes = MAX_PASSES;
    return Discover(session, options);
}

}  // namespace quernet::cli
