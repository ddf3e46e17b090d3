// commission: each unit interface that appears gets the next free address, delivered as apply
// delivers, and its result goes into the record at once.

#include <cstring>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "AddressBook.h"
#include "AddressPool.h"
#include "AddressUse.h"
#include "CommissionRecord.h"
#include "CommonChecks.h"
#include "Delivery.h"
#include "DeliveryOutput.h"
#include "DottedAddress.h"
#include "EventOutput.h"
#include "Json.h"
#include "ShownText.h"
#include "Subcommands.h"
#include "UnitChoice.h"
#include "UnitOutput.h"
#include "WatchRounds.h"

namespace quernet::cli {
namespace {

/// The rounds of one commission: which unit interfaces of a run get what, their delivery, and
/// the record of each result.
class Commissioner {
  public:
    Commissioner(Session& session, const CommissionRequest& request, CommissionRecord& record)
        : session_(session),
          request_(request),
          record_(record),
          pool_(request.choice.range, request.choice.netmask),
          link_(session.link) {
        if (request.choice.gateway != 0) {
            pool_.Hold(request.choice.gateway);
        }
        for (const Ipv4Address address : record.Given()) {
            pool_.Hold(address);
        }
        for (const LocalInterface& interface : ComputerInterfaces(session.sockets)) {
            pool_.Hold(interface.address);
        }
    }

    /// Commissions the chosen unit interfaces of `run` that are not in the record; false when
    /// the record could not be written (the user has been told).
    bool Round(const Discovery& run);

    const Tally& Count() const { return tally_; }
    /// The worst of the results so far, as apply's status says it.
    ExitStatus Status() const { return status_; }
    void TellLink() const { link_.Tell(session_.err, "commission"); }

  private:
    /// The addresses for `chosen`, in order: fewer when the range has run out (the user is told).
    std::vector<Ipv4Address> Addresses(std::span<const FoundUnit* const> chosen);
    /// What `unit` is to be given: DHCP, or `address` (a second interface without a gateway).
    Change ChangeFor(const FoundUnit& unit, Ipv4Address address) const;
    /// Records and prints the result of each line of a delivery; false when it could not record.
    bool Finish(const Delivery& delivery);
    /// Counts and prints one result.
    void Tell(const RecordEntry& entry, const Change& change, const LineRecord& line);

    Session& session_;
    const CommissionRequest& request_;
    CommissionRecord& record_;
    AddressPool pool_;
    LinkCheck link_;
    Tally tally_;
    ExitStatus status_ = ExitStatus::Ok;
    bool toldUsedUp_ = false;
};

bool Commissioner::Round(const Discovery& run) {
    if (run.result != FindResult::UnitsFound) {
        return true;
    }
    const PlanRequest& choice = request_.choice;
    std::vector<const FoundUnit*> chosen;
    for (const FoundUnit& unit : run.units) {
        // Whoever answers holds the address it reports, for this run and every later one.
        if (const auto ip = ReportedIp(unit)) {
            pool_.Hold(*ip);
        }
        const UnitFields fields = unit.Fields();
        if (!record_.Holds(fields) && Chosen(unit, choice, {}) &&
            !(choice.dhcp && fields.idx == "2")) {
            chosen.push_back(&unit);
        }
    }
    if (chosen.empty()) {
        return true;
    }
    Order(chosen, choice.order, run);
    std::vector<Ipv4Address> addresses;
    if (!choice.dhcp) {
        addresses = Addresses(chosen);
        chosen.resize(addresses.size());
    }
    std::vector<Change> changes;
    changes.reserve(chosen.size());
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        changes.push_back(ChangeFor(*chosen[i], choice.dhcp ? 0 : addresses[i]));
    }
    Delivery delivery(session_, changes, chosen, request_.delivery);
    if (delivery.Run() == Delivery::Ending::NetworkFailed) {
        status_ = ExitStatus::NetworkFailure;
    }
    return Finish(delivery);
}

std::vector<Ipv4Address> Commissioner::Addresses(std::span<const FoundUnit* const> chosen) {
    std::set<std::string> links;
    for (const FoundUnit* unit : chosen) {
        links.insert(unit->via);
    }
    const std::vector<std::string> interfaces(links.begin(), links.end());
    std::size_t answered = 0;
    std::vector<Ipv4Address> addresses =
        TakeFreeAddresses(pool_, interfaces, chosen.size(), link_, answered);
    if (addresses.size() < chosen.size()) {
        tally_.notSent += chosen.size() - addresses.size();
        if (!std::exchange(toldUsedUp_, true)) {
            session_.err << PROGRAM << ": commission: the range "
                         << RangeText(request_.choice.range)
                         << " is used up; the units that appear get nothing\n";
        }
    }
    return addresses;
}

Change Commissioner::ChangeFor(const FoundUnit& unit, Ipv4Address address) const {
    const PlanRequest& choice = request_.choice;
    const UnitFields fields = unit.Fields();
    Change change;
    change.id = fields.id;
    change.secondInterface = fields.idx == "2";
    change.dhcp = choice.dhcp;
    if (!choice.dhcp) {
        change.addresses = {DottedAddress(address), DottedAddress(choice.netmask),
                            DottedAddress(change.secondInterface ? 0 : choice.gateway)};
    }
    return change;
}

bool Commissioner::Finish(const Delivery& delivery) {
    // Every result into the record before any is printed: whoever reads a line knows that the
    // record holds it and every unit that got a command with it.
    const RetryBook& book = delivery.Book();
    std::vector<RecordEntry> entries;
    for (std::size_t line = 0; line < book.Size(); ++line) {
        const Change& change = delivery.Changes()[line];
        const FoundUnit& unit = *delivery.Targets()[line];
        entries.push_back(
            {unit,
             change.dhcp ? CsvConfiguration{"1", "", "", ""}
                         : CsvConfiguration{"0", change.addresses.ip, change.addresses.netmask,
                                            change.addresses.gateway},
             UtcTime(std::chrono::system_clock::now()), std::string(StateWord(book[line].state))});
        if (const int failed = record_.Append(entries.back())) {
            session_.err << PROGRAM << ": commission: the record " << ShownUtf8(request_.record)
                         << " could not be written (" << std::strerror(failed)
                         << "); ended before the unit " << ShownText(unit.Fields().id) << '\n';
            return false;
        }
    }
    for (std::size_t line = 0; line < entries.size(); ++line) {
        Tell(entries[line], delivery.Changes()[line], book[line]);
    }
    session_.out.flush();
    return true;
}

void Commissioner::Tell(const RecordEntry& entry, const Change& change, const LineRecord& line) {
    const bool verified = line.state == LineState::Verified || line.state == LineState::Unchanged;
    (verified ? tally_.verified : tally_.notVerified)++;
    if (!verified && status_ == ExitStatus::Ok) {
        status_ =
            line.state == LineState::NotSeen ? ExitStatus::NotSeenAgain : ExitStatus::ReportsOther;
    }
    if (request_.format == OutputFormat::JsonLines) {
        Json object = {{"time", entry.time}, {"result", entry.result}, {"attempts", line.attempts}};
        object["unit"] = UnitJson(entry.unit);
        object["given"] = {{"dhcp", change.dhcp},
                           {"ip", change.dhcp ? Json() : Json(change.addresses.ip)},
                           {"netmask", change.dhcp ? Json() : Json(change.addresses.netmask)},
                           {"gateway", change.dhcp ? Json() : Json(change.addresses.gateway)}};
        session_.out << JsonLine(object) << '\n';
        return;
    }
    const UnitFields fields = entry.unit.Fields();
    session_.out << ShownText(fields.id) << ' ' << ShownText(fields.name) << ": "
                 << (change.dhcp ? std::string("DHCP") : change.addresses.ip) << ' ' << entry.result
                 << '\n';
}

}  // namespace

ExitStatus Commission(Session& session, const CommissionRequest& request) {
    const std::string prefix = std::string(PROGRAM) + ": commission: ";
    if (!request.choice.dhcp) {
        const std::vector<std::string> refusals = OptionRuleRefusals(request.choice);
        for (const std::string& refusal : refusals) {
            session.err << prefix << refusal << '\n';
        }
        if (!refusals.empty()) {
            return ExitStatus::Usage;
        }
    }
    if (const auto unknown = UnknownInterface(session, request.choice.interfaces, "commission")) {
        return *unknown;
    }
    std::string error;
    std::optional<CommissionRecord> record = CommissionRecord::Open(request.record, error);
    if (!record) {
        session.err << prefix << "the record " << ShownUtf8(request.record) << ": "
                    << ShownUtf8(error) << "; nothing was sent\n";
        return ExitStatus::RecordFailed;
    }
    Commissioner commissioner(session, request, *record);
    bool recorded = true;
    WatchRounds(session, request.choice.interfaces, request.timing.interval,
                [&](const Discovery& run) { return recorded = commissioner.Round(run); });
    commissioner.TellLink();
    WriteSummary(session.out, session.err, request.format == OutputFormat::JsonLines, "commission",
                 commissioner.Count());
    return recorded ? commissioner.Status() : ExitStatus::RecordFailed;
}

}  // namespace quernet::cli
