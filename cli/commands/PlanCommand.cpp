// plan: a plan written from one find, each unit interface chosen given DHCP or the next free
// address of a range.

#include <ostream>
#include <set>

#include "AddressBook.h"
#include "AddressPool.h"
#include "AddressUse.h"
#include "CommonChecks.h"
#include "Discover.h"
#include "DottedAddress.h"
#include "Refusal.h"
#include "ShownText.h"
#include "Subcommands.h"
#include "UnitChoice.h"
#include "UnitOutput.h"

namespace quernet::cli {
namespace {

// Writes the header and one line per chosen unit. given[i] belongs to chosen[i], so for fixed
// addresses `given` must be at least as long as `chosen`; for DHCP it is never indexed and may be
// empty.
void WritePlan(std::ostream& out, std::span<const FoundUnit* const> chosen,
               const PlanRequest& request, std::span<const Ipv4Address> given) {
    out << UNIT_CSV_HEADER << '\n';
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        // The second interface gets a gateway of 0 whatever the request says; only the first
        // carries the gateway.
        const bool second = chosen[i]->Fields().idx == "2";
        WriteUnitCsvLine(
            out, *chosen[i],
            request.dhcp
                ? CsvConfiguration{"1", "", "", ""}
                : CsvConfiguration{"0", DottedAddress(given[i]), DottedAddress(request.netmask),
                                   DottedAddress(second ? 0 : request.gateway)});
    }
}

}  // namespace

ExitStatus MakePlan(Session& session, const PlanRequest& request) {
    const std::string prefix = std::string(PROGRAM) + ": plan: ";
    // The option rules concern the fixed addresses, so a DHCP plan skips them. All refusals are
    // told before the command ends.
    if (!request.dhcp) {
        const std::vector<std::string> refusals = OptionRuleRefusals(request);
        for (const std::string& refusal : refusals) {
            session.err << prefix << refusal << '\n';
        }
        if (!refusals.empty()) {
            return ExitStatus::Usage;
        }
    }
    if (const auto unknown = UnknownInterface(session, request.interfaces, "plan")) {
        return *unknown;
    }
    // The find is not narrowed to the requested interfaces: units outside the choice must be heard
    // too, since their addresses are held back from the pool below.
    const Discovery discovery = Discover(session, {});
    if (discovery.result == FindResult::Failed) {
        return ExitStatus::NetworkFailure;
    }

    const UnitIndex index(discovery.units);
    // A set, so an ID given twice, or two IDs leading to the same unit, add it once.
    std::set<const FoundUnit*> ids;
    for (const std::string& id : request.ids) {
        Change change;
        change.id = id;
        const Target target = index.FindTarget(change);
        // Only a missing ID is an error. Where two units answer with one ID, both are taken,
        // unlike in commands that need a single target. One missing ID stops the whole plan.
        if (target.answering.empty()) {
            session.err << prefix << "no unit answers with ID " << ShownUtf8(id)
                        << "; nothing was written\n";
            return ExitStatus::NotFound;
        }
        ids.insert(target.answering.begin(), target.answering.end());
    }
    std::vector<const FoundUnit*> chosen;
    std::vector<const FoundUnit*> others;
    // Each unit found lands in exactly one list: `chosen` gets a line in the plan, `others` only
    // keep their addresses out of it.
    for (const FoundUnit& unit : discovery.units) {
        (Chosen(unit, request, ids) ? chosen : others).push_back(&unit);
    }
    // Second interfaces are dropped before the test for an empty choice, so a choice made only of
    // them ends as nothing chosen instead of writing a bare header.
    if (request.dhcp) {
        std::erase_if(chosen, [&](const FoundUnit* unit) {
            const bool second = unit->Fields().idx == "2";
            if (second) {
                session.err << prefix << "left out: the second interface of "
                            << ShownText(unit->Fields().id) << " cannot take DHCP\n";
            }
            return second;
        });
    }
    if (chosen.empty()) {
        session.err << prefix << "no answering unit interface is chosen; nothing was written\n";
        return discovery.result == FindResult::NoUnits ? ExitStatus::NoUnits : ExitStatus::NotFound;
    }
    // The order must be settled before addresses are taken, because the first address taken goes
    // to the first unit in the list, the second to the next, and so on.
    Order(chosen, request.order, discovery);
    if (request.dhcp) {
        WritePlan(session.out, chosen, request, {});
        return ExitStatus::Ok;
    }

    AddressPool pool(request.range, request.netmask);
    if (request.gateway != 0) {
        pool.Hold(request.gateway);
    }
    // Only units outside the choice hold their addresses. Those of chosen units stay free to be
    // given out again, unless someone else holds them too.
    for (const FoundUnit* unit : others) {
        if (const auto ip = ReportedIp(*unit)) {
            pool.Hold(*ip);
        }
    }
    for (const LocalInterface& interface : ComputerInterfaces(session.sockets)) {
        pool.Hold(interface.address);
    }
    LinkCheck link(session.link);
    std::size_t linkHeld = 0;
    // Several units may share an interface; the set names each one once for the link check.
    std::set<std::string> links;
    for (const FoundUnit* unit : chosen) {
        links.insert(unit->via);
    }
    const std::vector<std::string> interfaces(links.begin(), links.end());
    const std::vector<Ipv4Address> given =
        TakeFreeAddresses(pool, interfaces, chosen.size(), link, linkHeld);
    link.Tell(session.err, "plan");
    // All or nothing: with 8 free addresses for 10 units, no line is written, and the message
    // breaks down why the rest of the range was passed over.
    if (given.size() < chosen.size()) {
        session.err << prefix << "the range " << RangeText(request.range) << " has " << given.size()
                    << " free addresses for " << chosen.size()
                    << " unit interfaces (passed over: " << pool.PassedHeld()
                    << " held by units outside the choice, this computer or the gateway, "
                    << linkHeld << " answered for on the link, " << pool.PassedUnusable()
                    << " not a host's under the netmask " << DottedAddress(request.netmask)
                    << "); nothing was written\n";
        return ExitStatus::Usage;
    }
    WritePlan(session.out, chosen, request, given);
    return ExitStatus::Ok;
}

}  // namespace quernet::cli
