/*
 * Turns a Delivery into what the user gets: a listing of what would be sent or of what came of it,
 * a summary, notes on new addresses this computer cannot reach, and the exit status. The listings
 * walk the book and read the change and the target at the same index. As JSON they write one
 * object per line at once; as text they gather rows and write one aligned table at the end.
 * WriteDryRun fits a delivery before its Run, while the other functions read the states that Run
 * left.
 */
#include "DeliveryOutput.h"

#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "DottedAddress.h"
#include "Json.h"
#include "ShownText.h"
#include "Table.h"
#include "UnitOutput.h"
#include "UnitReach.h"

namespace quernet::cli {
namespace {

using Row = std::vector<std::string>;

/// The columns every line begins with: the plan's line (when it has one), the ID and the Idx,
/// as the unit reported them or, when none answered, as the line gives them.
class LineColumns {
  public:
    explicit LineColumns(const Delivery& delivery) : delivery_(delivery) {
        const auto changes = delivery.Changes();
        // The first change decides for all of them: either every change has idAt or none may,
        // because Shown and Object read it unchecked.
        numbered_ = !changes.empty() && changes.front().idAt.has_value();
    }

    Row Header(std::initializer_list<const char*> rest) const {
        // Must give the same leading cells in the same order as Shown, or the titles shift against
        // the rows.
        Row row = numbered_ ? Row{"LINE", "ID", "IDX"} : Row{"ID", "IDX"};
        row.insert(row.end(), rest.begin(), rest.end());
        return row;
    }

    Row Shown(std::size_t line) const {
        const auto [id, idx] = IdAndIdx(line);
        Row row{ShownText(id), ShownText(idx)};
        if (numbered_) {
            row.insert(row.begin(), std::to_string(delivery_.Changes()[line].idAt->line));
        }
        return row;
    }

    Json Object(std::size_t line) const {
        const auto [id, idx] = IdAndIdx(line);
        Json object = Json::object();
        if (numbered_) {
            object["line"] = delivery_.Changes()[line].idAt->line;
        }
        // What units send is taken as Latin-1, while JSON text must be UTF-8: the byte E9 becomes
        // C3 A9. The table cells go through ShownText instead.
        object["id"] = Latin1ToUtf8(id);
        object["idx"] = Latin1ToUtf8(idx);
        return object;
    }

  private:
    std::pair<std::string, std::string> IdAndIdx(std::size_t line) const {
        if (const FoundUnit* target = delivery_.Targets()[line]) {
            // Not const, so that the two strings can be moved out of it.
            UnitFields fields = target->Fields();
            return {std::move(fields.id), std::move(fields.idx)};
        }
        const Change& change = delivery_.Changes()[line];
        // With no unit to ask, the plan's interface stands in as the Idx, so a line not found can
        // still be told from the other one of the same ID.
        return {change.id, change.secondInterface ? "2" : "1"};
    }

    // Only referred to, so the delivery must outlive this object.
    const Delivery& delivery_;
    bool numbered_ = false;
};

Json PlannedJson(const Change& change) {
    // With DHCP the addresses become null and their keys stay, so each object has the same shape
    // whatever the change.
    const auto address = [&](const std::string& text) { return change.dhcp ? Json() : Json(text); };
    return {{"dhcp", change.dhcp},
            {"ip", address(change.addresses.ip)},
            {"netmask", address(change.addresses.netmask)},
            {"gateway", change.secondInterface ? Json() : address(change.addresses.gateway)}};
}

Json ReportedJson(const std::optional<FoundUnit>& reported) {
    return reported ? UnitJson(*reported) : Json();
}

// An empty cell rather than none, so that the row keeps its length.
std::string ReportedText(const std::optional<FoundUnit>& reported) {
    return reported ? ReportedConfiguration(reported->Fields()) : "";
}

}  // namespace

std::string PlannedConfiguration(const Change& change) {
    if (change.dhcp) {
        return "dhcp 1";
    }
    const std::string addresses =
        "ip " + change.addresses.ip + ", netmask " + change.addresses.netmask;
    return change.secondInterface
               ? addresses
               : "dhcp 0, " + addresses + ", gateway " + change.addresses.gateway;
}

// The words go into the JSON results as well as the tables, so a change of wording also reaches
// scripts that compare them. The switch has no default, which lets a compiler warn of a state
// without a word.
std::string_view StateWord(LineState state) {
    switch (state) {
        case LineState::ToSend:
            return "not sent";
        case LineState::Sent:
            return "sent";
        case LineState::Verified:
            return "verified";
        case LineState::ReportsOther:
            return "reports other";
        case LineState::NotSeen:
            return "not seen";
        case LineState::Unchanged:
            return "unchanged";
        case LineState::NotFound:
            return "not found";
    }
    return "";
}

void WriteDryRun(std::ostream& out, bool json, const Delivery& delivery) {
    const LineColumns columns(delivery);
    std::vector<Row> table{columns.Header({"NAME", "REPORTS", "PLANNED", "COMMAND"})};
    const RetryBook& book = delivery.Book();
    for (std::size_t line = 0; line < book.Size(); ++line) {
        const Change& change = delivery.Changes()[line];
        const FoundUnit* target = delivery.Targets()[line];
        const LineState state = book[line].state;
        // Only a line to send has a command. That state also vouches for the target dereferenced
        // here, since a line without one is NotFound.
        const std::optional<std::string> command =
            state == LineState::ToSend ? BuildCommandText(CommandFor(change, *target))
                                       : std::nullopt;
        const std::optional<UnitFields> fields =
            target != nullptr ? std::optional(target->Fields()) : std::nullopt;
        if (json) {
            Json object = columns.Object(line);
            object["name"] = fields ? Json(Latin1ToUtf8(fields->name)) : Json();
            // StateWord calls this state "not sent", which suits a finished run; here the command
            // still lies ahead.
            object["result"] = state == LineState::ToSend ? "to send" : StateWord(state);
            object["reports"] = ReportedJson(book[line].reported);
            object["planned"] = PlannedJson(change);
            object["command"] = command ? Json(Latin1ToUtf8(*command)) : Json();
            out << JsonLine(object) << '\n';
            // The object is already written; the table keeps only its header and is not written in
            // JSON mode.
            continue;
        }
        Row row = columns.Shown(line);
        row.push_back(fields ? ShownText(fields->name) : "");
        // Without a target there is no configuration to show, so the column says what became of
        // the line instead, such as "not found".
        row.push_back(fields ? ReportedConfiguration(*fields) : std::string(StateWord(state)));
        row.push_back(state == LineState::Unchanged ? "unchanged" : PlannedConfiguration(change));
        row.push_back(command ? ShownText(*command) : "");
        table.push_back(std::move(row));
    }
    if (!json) {
        WriteAlignedTable(out, table);
    }
}

void WriteResults(std::ostream& out, bool json, const Delivery& delivery) {
    const LineColumns columns(delivery);
    // The cells pushed for each line below must follow the order of these titles.
    std::vector<Row> table{columns.Header({"RESULT", "ATTEMPTS", "REPORTED"})};
    const RetryBook& book = delivery.Book();
    for (std::size_t line = 0; line < book.Size(); ++line) {
        const LineRecord& record = book[line];
        if (json) {
            Json object = columns.Object(line);
            object["result"] = StateWord(record.state);
            object["attempts"] = record.attempts;
            // Null when the book holds no report for the line, so the key is there either way.
            object["reported"] = ReportedJson(record.reported);
            out << JsonLine(object) << '\n';
            continue;
        }
        Row row = columns.Shown(line);
        row.emplace_back(StateWord(record.state));
        row.push_back(std::to_string(record.attempts));
        row.push_back(ReportedText(record.reported));
        table.push_back(std::move(row));
    }
    if (!json) {
        WriteAlignedTable(out, table);
    }
}

void WriteSummary(std::ostream& out, std::ostream& err, bool json, std::string_view subcommand,
                  const Tally& tally) {
    // Goes to `err` in both modes, so that `out` carries nothing but the table or the JSON lines.
    err << PROGRAM << ": " << subcommand << ": " << tally.verified << " verified, "
        << tally.unchanged << " unchanged, " << tally.notVerified << " not verified, "
        << tally.notSent << " not sent\n";
    // Comes as one more object after the line objects, told from them by its single key "summary".
    if (json) {
        out << JsonLine({{"summary",
                          {{"verified", tally.verified},
                           {"unchanged", tally.unchanged},
                           {"not_verified", tally.notVerified},
                           {"not_sent", tally.notSent}}}})
            << '\n';
    }
}

void WriteReachNotes(Session& session, std::string_view subcommand, const Delivery& delivery,
                     std::span<const FoundUnit> units) {
    const std::string prefix = std::string(PROGRAM) + ": " + std::string(subcommand) + ": ";
    // The first find showed the units as they were; what the plan gives them is theirs now.
    std::vector<Ipv4Address> planned;
    // Takes in every change, also those not sent or not verified: their units may yet get these
    // addresses, so this computer should not be advised to use them. Texts that do not parse, such
    // as empty ones, add nothing.
    for (const Change& change : delivery.Changes()) {
        for (const std::string* text : {&change.addresses.ip, &change.addresses.gateway}) {
            if (const auto address = ParseUnitAddress(*text)) {
                planned.push_back(*address);
            }
        }
    }
    // One advisor for the whole loop, as it remembers the subnets told: twenty units moved into
    // one subnet and heard on one interface give a single note. It keeps a view of `units`, which
    // must stay alive meanwhile.
    ReachAdvisor advisor(session.link, session.sockets, units, std::move(planned));
    for (std::size_t i = 0; i < delivery.Book().Size(); ++i) {
        const Change& change = delivery.Changes()[i];
        const FoundUnit* target = delivery.Targets()[i];
        // Sent counts beside Verified below, because a delivery without a find leaves its lines at
        // Sent although their units may have taken the new address.
        const LineState state = delivery.Book()[i].state;
        const auto ip = ParseUnitAddress(change.addresses.ip);
        const auto netmask = ParseUnitAddress(change.addresses.netmask);
        // An unchanged line has no new address to tell of.
        if (change.dhcp || target == nullptr || !ip || !netmask ||
            (state != LineState::Verified && state != LineState::Sent)) {
            continue;
        }
        // Asks about the planned address, not the one the unit reported at first, but by the
        // interface it was heard on then.
        if (const auto advice = advisor.Advise(*target, *ip, *netmask)) {
            WriteReachAdvice(
                session.err, prefix,
                ShownText(target->Fields().id) + " at its new address " + DottedAddress(*ip),
                *advice);
        }
    }
}

ExitStatus DeliveryStatus(const Delivery& delivery, Delivery::Ending ending) {
    // Comes before any look at the lines: after a failure some of them may still have the state
    // they had before the run.
    if (ending == Delivery::Ending::NetworkFailed) {
        return ExitStatus::NetworkFailure;
    }
    bool notSeen = false;
    const RetryBook& book = delivery.Book();
    for (std::size_t line = 0; line < book.Size(); ++line) {
        // Outranks NotSeen, which is therefore only remembered until all lines are read: NotSeen
        // followed by ReportsOther gives ReportsOther.
        if (book[line].state == LineState::ReportsOther) {
            return ExitStatus::ReportsOther;
        }
        notSeen = notSeen || book[line].state == LineState::NotSeen;
    }
    // The other states, NotFound and Sent among them, do not change the status here.
    return notSeen ? ExitStatus::NotSeenAgain : ExitStatus::Ok;
}

}  // namespace quernet::cli
