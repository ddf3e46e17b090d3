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
        heard_ = true;
        const UnitFields fields = CutUnitRow(row);
        missing_.erase(Key(fields.id, fields.idx == "2"));
    }

    AfterPass After(int pass) {
        if (missing_.empty()) {
            return wholeWindow_ && pass < FIND_PASSES - 1 ? AfterPass::ListenOn : AfterPass::End;
        }
        if (std::exchange(heard_, false) || pass - lastProbe_ < REPROBE_PASSES) {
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
    bool heard_ = false;  // a new row came in during the pass
    int lastProbe_ = -1;  // the pass after which the last probe went out; the first goes before
    int probes_ = 1;
};

}  // namespace

Discovery TargetedFind(Session& session, std::span<const Change* const> changes, bool wholeWindow) {
    Awaited awaited(changes, wholeWindow);
    FindOptions options;
    options.onRow = [&awaited](const std::string& row, const ReplyOrigin&) { awaited.Heard(row); };
    options.afterPass = [&awaited](int pass) { return awaited.After(pass); };
    options.passes = MAX_PASSES;
    return Discover(session, options);
}

}  // namespace quernet::cli
