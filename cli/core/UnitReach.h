#pragma once
// The reach of the unit interfaces a find heard, at the addresses they report or are to have, and
// what makes one reachable: what find lists, open, set and apply tell, and doctor finds.

#include <iosfwd>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "FoundUnit.h"
#include "Link.h"
#include "Reach.h"
#include "ReachFix.h"
#include "Sockets.h"

namespace quernet::cli {

struct ReachAt {
    RouteLookup lookup;
    Reach reach = Reach::Unknown;
};

/// The reach of `ip` from the interface that `unit` was heard on (its address as the source);
/// Unknown without a link.
ReachAt ReachOfAddress(Link* link, const FoundUnit& unit, Ipv4Address ip);

/// Each unit interface's reach at the IP it reports; Unknown where it reports none.
std::vector<Reach> UnitReaches(Link* link, std::span<const FoundUnit> units);

/// Why an address of a unit is not reached directly, and what would make it so.
struct ReachAdvice {
    std::string why;              // after "cannot be reached: "
    std::optional<ReachFix> fix;  // none where nothing this computer may do would help
    std::string how;              // what the fix does; or why there is none
};

/// The advice for the unit `unit` heard at `ip` under `netmask`: an address for this computer in
/// that subnet, chosen so that no unit interface of `units` reports it (nor its gateway), none of
/// `computer`'s, none of `planned` (what a plan gives units, gateways included), and, where the
/// link can be probed, no host answers for it on the interface the unit was heard on; or a route
/// to the unit alone where another interface has its subnet.
ReachAdvice AdviseReach(Link* link, const ReachAt& at, Ipv4Address ip, Ipv4Address netmask,
                        const FoundUnit& unit, std::span<const FoundUnit> units,
                        std::span<const LocalInterface> computer,
                        std::span<const Ipv4Address> planned = {});

/// The advice for the units of a find that are not reached directly, once for each subnet and
/// interface they were heard on: one fix reaches them all, and each costs a round of probes.
class ReachAdvisor {
  public:
    /// Keeps `units` (every unit interface that answered), which must outlive it; `planned`: the
    /// addresses a plan gives units, which the advice does not give this computer either.
    ReachAdvisor(Link* link, Sockets& sockets, std::span<const FoundUnit> units,
                 std::vector<Ipv4Address> planned = {})
        : link_(link), sockets_(sockets), units_(units), planned_(std::move(planned)) {}

    /// The advice for `unit` at `ip` under `netmask`; none when it is reached directly, when its
    /// reach cannot be told, or when the advice for its subnet and interface was given before.
    std::optional<ReachAdvice> Advise(const FoundUnit& unit, Ipv4Address ip, Ipv4Address netmask);

  private:
    Link* link_;
    Sockets& sockets_;
    std::span<const FoundUnit> units_;
    std::vector<Ipv4Address> planned_;
    std::optional<std::vector<LocalInterface>> computer_;               // read when first needed
    std::set<std::tuple<std::string, Ipv4Address, Ipv4Address>> told_;  // via, subnet, netmask
};

/// The fix as lines to paste: the command, then the one that takes it away again as a comment.
std::string FixLines(const ReachFix& fix);

/// The advice in one sentence, without the commands: "`subject` cannot be reached: WHY; to reach
/// it, HOW".
std::string ReachWords(std::string_view subject, const ReachAdvice& advice);

/// The advice for a terminal, each line begun with `prefix` ("quernet-cli: open: "), the commands
/// indented: "`subject` cannot be reached: WHY", then how and the commands.
void WriteReachAdvice(std::ostream& out, std::string_view prefix, std::string_view subject,
                      const ReachAdvice& advice);

}  // namespace quernet::cli
