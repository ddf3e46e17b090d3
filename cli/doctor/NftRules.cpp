/*
 * Turns the JSON listing of nft into the same kind of RuleSet that the iptables reader builds. The
 * text is checked for depth, parsed, and its list gone through twice: chains and sets first, then
 * the rules that refer to them. A rule's matches become PacketTests through FieldTest and
 * AddValues, and its verdict becomes the action; a verdict map is spread over several rules. A
 * broken structure fails the whole reading with the first error found, while expressions and
 * statements that are merely unfamiliar end as unjudged. The text functions rebuild nft's own
 * notation, for display and for the reasons given.
 */
#include "NftRules.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <tuple>
#include <utility>

#include "AddressEntry.h"

namespace quernet::cli {
namespace {

using nlohmann::json;

/// nft's own output nests about 16 deep; a deeper text is refused before it is parsed, so that
/// nothing that reads it needs a stack as deep as the text.
constexpr int MAX_JSON_DEPTH = 64;
/// Values (the right side of a match, a set's elements) nested deeper are not judged.
constexpr int MAX_VALUE_DEPTH = 8;
// upper end of a range that is open above, as in "> 1023"
constexpr std::uint64_t ANY = std::numeric_limits<std::uint64_t>::max();

/// How deep the lists and objects of a JSON text nest, strings skipped; up to `limit` + 1.
int NestingDepth(std::string_view text, int limit) {
    // Counts brackets without checking that they match; the parser refuses a text where they do
    // not. The loop ends as soon as the limit is passed, so a hostile depth costs no more than
    // reading up to it.
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size() && deepest <= limit; ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash takes the next character with it, so that an escaped quote does not end
            // the string.
            i += c == '\\' ? 1 : 0;
            inString = c != '"';
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

using ChainKey = std::tuple<std::string, std::string, std::string>;  // family, table, name

/// The one member of an object, as nft writes its statements and expressions; nothing for any
/// other value.
std::optional<std::pair<std::string, const json*>> OnlyMember(const json& value) {
    // The key is copied, but the pointer leads into `value`, which has to outlive the result.
    if (!value.is_object() || value.size() != 1) {
        return std::nullopt;
    }
    return std::pair<std::string, const json*>{value.begin().key(), &value.begin().value()};
}

const json* Member(const json& object, const char* key) {
    // Null for a value that is no object lets callers look into a member without first checking
    // what it is.
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

/// A text member, or empty when it is missing or not a text.
std::string TextOf(const json& object, const char* key) {
    const json* value = Member(object, key);
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

// --- rule text --------------------------------------------------------------------------------

std::string ExprText(const json& value, bool quoted, int depth);

// Joins the elements of a list, one level deeper; a value that is no list is written as it stands.
// So [1024, 65535] with "-" becomes "1024-65535".
std::string JoinedText(const json& values, const char* separator, bool quoted, int depth) {
    std::string text;
    if (!values.is_array()) {
        return ExprText(values, quoted, depth);
    }
    for (const json& value : values) {
        text += (text.empty() ? "" : separator) + ExprText(value, quoted, depth + 1);
    }
    return text;
}

/// An expression as nft writes it, for the forms filter rules use; deep values cut short.
std::string ExprText(const json& value, bool quoted, int depth) {
    if (depth > MAX_VALUE_DEPTH) {
        return "...";
    }
    if (value.is_string()) {
        // `quoted` is passed down through sets and ranges, so that it reaches the names inside
        // them.
        return quoted ? '"' + value.get<std::string>() + '"' : value.get<std::string>();
    }
    if (value.is_number() || value.is_boolean() || value.is_null()) {
        return value.dump();  // a scalar: no recursion
    }
    if (value.is_array()) {
        return JoinedText(value, ",", quoted, depth);
    }
    const auto member = OnlyMember(value);
    // Expressions have one member that names their kind; an object of another shape cannot be put
    // into words.
    if (!member) {
        return "...";
    }
    const auto& [kind, body] = *member;
    if (kind == "set") {
        return "{ " + JoinedText(*body, ", ", quoted, depth) + " }";
    }
    if (kind == "range") {
        return JoinedText(*body, "-", quoted, depth);
    }
    if (kind == "concat") {
        return JoinedText(*body, " . ", quoted, depth);
    }
    if (kind == "prefix") {
        const json* len = Member(*body, "len");
        return TextOf(*body, "addr") + '/' +
               (len != nullptr ? ExprText(*len, false, depth + 1) : "");
    }
    // nft wraps an element in "elem" when it carries more than its value, such as a timeout or
    // comment; the value alone is shown.
    if (kind == "elem") {
        const json* val = Member(*body, "val");
        return val != nullptr ? ExprText(*val, quoted, depth + 1) : "...";
    }
    if (kind == "meta") {
        const std::string key = TextOf(*body, "key");
        // nft writes "iifname" and "oif" bare but puts "meta" before other keys, as in "meta
        // l4proto".
        return key.starts_with("iif") || key.starts_with("oif") ? key : "meta " + key;
    }
    if (kind == "payload") {
        // A raw payload is given by base, offset and length and has no protocol to name.
        return Member(*body, "protocol") != nullptr
                   ? TextOf(*body, "protocol") + ' ' + TextOf(*body, "field")
                   : "@payload";
    }
    if (kind == "ct") {
        return "ct " + TextOf(*body, "key");
    }
    if (kind == "fib") {
        // Flags may be a list or a single text, and JoinedText takes both: "fib daddr type".
        const json* flags = Member(*body, "flags");
        return "fib " + (flags != nullptr ? JoinedText(*flags, " . ", false, depth) : "") + ' ' +
               TextOf(*body, "result");
    }
    if (kind == "&" || kind == "|" || kind == "^" || kind == "<<" || kind == ">>") {
        // The temporary behind c_str() lives until the call has returned, which is as long as the
        // separator is needed.
        return JoinedText(*body, (' ' + kind + ' ').c_str(), quoted, depth);
    }
    return kind;
}

/// A left side that nft writes with its values in quotes.
bool QuotesValues(const json& left) {
    // "iifname" and "oifname" end in "name" and get quotes, as in iifname "eth0"; "iif" does not.
    const json* meta = Member(left, "meta");
    return meta != nullptr && TextOf(*meta, "key").ends_with("name");
}

std::string VerdictText(const json& verdict) {
    const auto member = OnlyMember(verdict);
    if (!member) {
        return "...";
    }
    // A verdict such as {"accept": null} has no target, and TextOf then gives an empty text:
    // "accept" against "jump web".
    const std::string target = TextOf(*member->second, "target");
    return target.empty() ? member->first : member->first + ' ' + target;
}

std::string StatementText(const std::string& kind, const json& body) {
    if (kind == "match") {
        const json* left = Member(body, "left");
        const json* right = Member(body, "right");
        if (left == nullptr || right == nullptr) {
            return "match";
        }
        // nft leaves out "==" and "in" when it writes a match: iifname "eth0", but iifname !=
        // "eth0". A missing operator counts as "==".
        const std::string op = Member(body, "op") != nullptr ? TextOf(body, "op") : "==";
        return ExprText(*left, false, 0) + (op == "==" || op == "in" ? " " : ' ' + op + ' ') +
               ExprText(*right, QuotesValues(*left), 0);
    }
    if (kind == "jump" || kind == "goto") {
        return kind + ' ' + TextOf(body, "target");
    }
    if (kind == "vmap") {
        const json* key = Member(body, "key");
        const json* data = Member(body, "data");
        // An anonymous map has its elements right here under "set"; a named one is the text
        // "@name" and is written as that.
        const json* set = data != nullptr ? Member(*data, "set") : nullptr;
        std::string text = (key != nullptr ? ExprText(*key, false, 0) : "") + " vmap ";
        if (set == nullptr || !set->is_array()) {
            return text + (data != nullptr ? ExprText(*data, false, 0) : "");
        }
        std::string pairs;
        for (const json& pair : *set) {
            // Each element is a pair of key and verdict, written like "53 : accept"; an element of
            // another shape is left out of the text.
            if (pair.is_array() && pair.size() == 2) {
                pairs += (pairs.empty() ? "" : ", ") +
                         ExprText(pair[0], key != nullptr && QuotesValues(*key), 1) + " : " +
                         VerdictText(pair[1]);
            }
        }
        return text + "{ " + pairs + " }";
    }
    if (kind == "mangle") {
        const json* key = Member(body, "key");
        const json* value = Member(body, "value");
        return (key != nullptr ? ExprText(*key, false, 0) : "") + " set " +
               (value != nullptr ? ExprText(*value, false, 0) : "");
    }
    return kind;
}

// The statements in nft's notation with the handle at the end, as `nft -a` lists a rule. The
// handle is what nft needs to delete or replace that rule.
std::string RuleText(const json& rule) {
    std::string text;
    const json* expr = Member(rule, "expr");
    if (expr != nullptr && expr->is_array()) {
        for (const json& statement : *expr) {
            const auto member = OnlyMember(statement);
            text += (text.empty() ? "" : " ") +
                    (member ? StatementText(member->first, *member->second) : "...");
        }
    }
    const json* handle = Member(rule, "handle");
    return handle != nullptr && handle->is_number() ? text + " # handle " + handle->dump() : text;
}

// --- reading ----------------------------------------------------------------------------------

const std::array OTHER_HEADERS{"ip6", "tcp", "icmp", "icmpv6", "sctp", "dccp", "udplite",
                               "esp", "ah",  "comp", "igmp",   "gre",  "arp"};

/// Verdict statements and what they do; statements that only count, log or set something.
const std::map<std::string, RuleAction, std::less<>> VERDICTS{
    {"accept", RuleAction::Accept},    {"drop", RuleAction::Drop}, {"reject", RuleAction::Drop},
    {"return", RuleAction::Return},    {"jump", RuleAction::Jump}, {"goto", RuleAction::Goto},
    {"continue", RuleAction::Continue}};
// A statement listed here adds neither a test nor a verdict. One that may stop a rule or decide
// about the packet must not be added, as the walk would then pass over its effect without a word.
const std::array PASSING{"counter", "log",       "mangle",     "notrack",        "set", "map",
                         "last",    "ct helper", "ct timeout", "ct expectation", "dup"};
/// Statements that let the rule go on for some packets only.
const std::array LIMITING{"limit", "quota", "ct count", "connlimit"};

/// A test doctor cannot judge; `words` as the tool writes it.
PacketTest Unjudged(const std::string& words) {
    PacketTest test;
    test.unjudged = "it depends on " + words;
    return test;
}

PacketTest OfField(PacketField field) {
    PacketTest test;
    test.field = field;
    return test;
}

/// The field that the left side of a match reads.
PacketTest FieldTest(const json& left) {
    // Fills in the field alone; MatchTest and ReadVerdictMap add the values. `words` is made up
    // front because several paths below end in Unjudged.
    const auto member = OnlyMember(left);
    const std::string words = ExprText(left, false, 0);
    if (!member) {
        return Unjudged(words);
    }
    const auto& [kind, body] = *member;
    if (kind == "meta") {
        const std::string key = TextOf(*body, "key");
        if (key == "iifname" || key == "iif") {
            return OfField(PacketField::InInterface);
        }
        if (key == "oifname" || key == "oif") {
            return OfField(PacketField::OutInterface);
        }
        if (key == "l4proto") {
            return OfField(PacketField::Protocol);
        }
        // Two keys share one field, so its names come in two spellings: "ipv4" from nfproto and
        // "ip" from protocol.
        if (key == "nfproto" || key == "protocol") {
            return OfField(PacketField::Family);
        }
        if (key == "pkttype") {
            return OfField(PacketField::PacketType);
        }
    } else if (kind == "payload" && Member(*body, "protocol") != nullptr) {
        const std::string protocol = TextOf(*body, "protocol");
        const std::string field = TextOf(*body, "field");
        // Which field of such a header is read does not matter, so this comes before the names of
        // fields are compared.
        if (IsOneOf(protocol, OTHER_HEADERS)) {
            return OfField(PacketField::OtherHeader);
        }
        if (protocol == "ip" && field == "saddr") {
            return OfField(PacketField::SourceAddress);
        }
        if (protocol == "ip" && field == "daddr") {
            return OfField(PacketField::DestinationAddress);
        }
        if (protocol == "ip" && field == "protocol") {
            return OfField(PacketField::Protocol);
        }
        // "th" is the transport header whatever the protocol; its ports lie where those of UDP do.
        if ((protocol == "udp" || protocol == "th") && field == "sport") {
            return OfField(PacketField::SourcePort);
        }
        if ((protocol == "udp" || protocol == "th") && field == "dport") {
            return OfField(PacketField::DestinationPort);
        }
    } else if (kind == "ct" && TextOf(*body, "key") == "state") {
        return OfField(PacketField::ConnectionState);
    } else if (kind == "fib" && TextOf(*body, "result") == "type" &&
               Member(*body, "flags") != nullptr &&
               *Member(*body, "flags") == json::array({"daddr"})) {
        // The flags have to be exactly "daddr": with others, such as an interface, the answer
        // would depend on more than the destination address.
        return OfField(PacketField::AddressType);
    } else if ((kind == "&" || kind == "|") && body->is_array() && !body->empty() &&
               FieldTest(body->front()).field == PacketField::OtherHeader) {
        // The call above follows first operands, and MAX_JSON_DEPTH bounds how deep these can
        // nest.
        return OfField(PacketField::OtherHeader);  // bits of a header the reply does not have
    }
    // Also reached by bit operations on other fields: a masked value is not the value of the
    // field, so comparing it as such would mislead.
    return Unjudged(words);
}

// Rests on the order of PacketField: fields before SourcePort are compared by name, the others by
// number. A new field has to be placed on the right side of it. Callers settle Unjudged and
// OtherHeader before they ask.
bool IsNameField(PacketField field) {
    return field < PacketField::SourcePort;
}

bool IsAddressField(PacketField field) {
    return field == PacketField::SourceAddress || field == PacketField::DestinationAddress;
}

std::optional<std::uint64_t> Number(const json& value, PacketField field) {
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>();
    }
    if (value.is_string() && IsAddressField(field)) {
        const auto entry = ParseAddressEntry(value.get<std::string>());
        const auto address = entry ? FullAddress(*entry) : std::nullopt;
        if (address) {
            return *address;
        }
    }
    return std::nullopt;
}

// Serves one reading. Read fills chains_ and sets_ in its first pass, the rules look them up in
// the second, and rules_ is moved out at the end.
class NftReader {
  public:
    RuleSetRead Read(std::string_view text);

  private:
    // Keeps the first error, which is nearest to the cause, and returns false so that callers can
    // fail and return in one statement.
    bool Fail(std::string error) {
        if (error_.empty()) {
            error_ = std::move(error);
        }
        return false;
    }
    /// Whether `item` is an object with a text for each of `keys`; fails saying which it lacks.
    bool HasTexts(const json& item, const std::string& where,
                  std::initializer_list<const char*> keys);
    // `item` counts from 0; messages show it from 1.
    bool ReadChain(const json& chain, std::size_t item);
    void ReadSet(const json& set);
    bool ReadRule(const json& rule, std::size_t item);
    /// The statements of `rule` (of chain `chain`) as rules of the set: one, or one for each
    /// element of a verdict map.
    bool ReadStatements(const json& expr, std::size_t chain, FirewallRule rule,
                        const std::string& where);
    // `kind` must be a key of VERDICTS, as it is looked up without a check.
    bool Verdict(const std::string& kind, const json& body, std::size_t chain, FirewallRule& rule,
                 const std::string& where);
    /// The chain a jump or goto of a rule of `chain` goes to, when its table has it.
    std::optional<std::size_t> Target(const json& jump, std::size_t chain) const;
    void ReadVerdictMap(const json& vmap, std::size_t chain, const FirewallRule& rule);
    PacketTest MatchTest(const json& match, std::size_t chain);
    // On false, `test` may already hold some of the values, so the caller has to discard it.
    bool AddValues(const json& right, std::size_t chain, PacketTest& test, int depth) const;

    // the chains hold their rules; other members refer to chains by index
    RuleSet rules_;
    std::string error_;
    // keyed by family and table too, as chains of different tables may share a name
    std::map<ChainKey, std::size_t> chains_;
    // The pointers lead into the parsed text, which is local to Read, and are of no use after it
    // returns.
    std::map<ChainKey, const json*> sets_;  // the elements of each named set and map
};

RuleSetRead NftReader::Read(std::string_view text) {
    // Has to come before the parse: values nested as deep as a hostile text likes would reach the
    // recursive functions here.
    if (NestingDepth(text, MAX_JSON_DEPTH) > MAX_JSON_DEPTH) {
        return {{}, "its output nests deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels"};
    }
    // The last argument turns exceptions off; a text that is not JSON comes back as a discarded
    // value.
    const json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) {
        return {{}, "its output is not JSON"};
    }
    const json* items = Member(root, "nftables");
    if (items == nullptr || !items->is_array()) {
        return {{}, "its output has no list \"nftables\""};
    }
    // Chains and sets first: a rule may name them before nft lists them.
    for (std::size_t i = 0; i < items->size(); ++i) {
        const json& item = (*items)[i];
        // The second pass relies on this check: it runs when no item failed here.
        if (!item.is_object() || item.size() != 1) {
            Fail("item " + std::to_string(i + 1) + " of its list is not an object of one member");
            break;
        }
        if (const json* chain = Member(item, "chain"); chain != nullptr && !ReadChain(*chain, i)) {
            break;
        }
        // Sets and maps go into the same table, since rules name both by "@name".
        if (const json* set = Member(item, "set"); set != nullptr) {
            ReadSet(*set);
        }
        if (const json* map = Member(item, "map"); map != nullptr) {
            ReadSet(*map);
        }
    }
    // The condition ends the loop at the first error, so the result of ReadRule needs no check.
    // After a failed first pass the loop does not start.
    for (std::size_t i = 0; error_.empty() && i < items->size(); ++i) {
        if (const json* rule = Member((*items)[i], "rule"); rule != nullptr) {
            ReadRule(*rule, i);
        }
    }
    if (!error_.empty()) {
        return {{}, error_};
    }
    // The kernel runs the chains of a hook by rising priority, so -10 comes before 0. The sort is
    // stable, so chains with the same hook and priority stay in the order nft lists them.
    std::stable_sort(rules_.bases.begin(), rules_.bases.end(),
                     [](const BaseChain& a, const BaseChain& b) {
                         return std::tie(a.hook, a.priority) < std::tie(b.hook, b.priority);
                     });
    return {std::move(rules_), {}};
}

// Lets later code use TextOf without asking whether an empty result means a missing member.
bool NftReader::HasTexts(const json& item, const std::string& where,
                         std::initializer_list<const char*> keys) {
    if (!item.is_object()) {
        return Fail(where + " is not an object");
    }
    for (const char* key : keys) {
        const json* value = Member(item, key);
        if (value == nullptr || !value->is_string()) {
            return Fail(where + std::string(" has no text \"") + key + '"');
        }
    }
    return true;
}

bool NftReader::ReadChain(const json& chain, std::size_t item) {
    if (!HasTexts(chain, "item " + std::to_string(item + 1) + " (a chain)",
                  {"family", "table", "name"})) {
        return false;
    }
    FirewallChain read{
        TextOf(chain, "family"), TextOf(chain, "table"), TextOf(chain, "name"), {}, "policy drop"};
    const std::string shown = "chain " + read.Shown();
    const ChainKey key{read.family, read.table, read.name};
    if (chains_.contains(key)) {
        // A second entry would take over the name in chains_ and leave the rules and jumps of both
        // with one of them.
        return Fail(shown + " is listed twice");
    }
    if (const json* handle = Member(chain, "handle"); handle != nullptr && !handle->is_number()) {
        return Fail(shown + " has a \"handle\" that is not a number");
    }
    const json* type = Member(chain, "type");
    const json* hook = Member(chain, "hook");
    const json* prio = Member(chain, "prio");
    const json* policy = Member(chain, "policy");
    // These members belong to base chains, which hang on a hook; without one the entry contradicts
    // itself.
    if ((type != nullptr || prio != nullptr || policy != nullptr) && hook == nullptr) {
        return Fail(shown + " has a type, priority or policy but no hook");
    }
    const std::size_t index = rules_.chains.size();
    // Registered before the hook is checked. A failure further down does no harm, since Read then
    // returns no rules at all.
    chains_[key] = index;
    rules_.chains.push_back(std::move(read));
    // A chain without a hook is reached by jumps alone.
    if (hook == nullptr) {
        return true;
    }
    if (!hook->is_string()) {
        return Fail(shown + " has a \"hook\" that is not a text");
    }
    // The priority has to be a whole number because the bases are sorted by it.
    if (prio == nullptr || !prio->is_number_integer()) {
        return Fail(shown + " has a hook but no whole number \"prio\"");
    }
    // A policy that is no text is unequal to both words and fails here too. A missing one is
    // accepted and counts as "accept" below.
    if (policy != nullptr && *policy != "accept" && *policy != "drop") {
        return Fail(shown + " has a \"policy\" that is neither \"accept\" nor \"drop\"");
    }
    // Taken from `key`, because `read` has been moved into the set.
    const std::string& family = std::get<0>(key);
    const std::string hookName = hook->get<std::string>();
    // Base chains of other families and hooks, such as ip6 or forward, stay in the set for lookups
    // but are not places where a packet's walk starts.
    if ((family == "ip" || family == "inet") && (hookName == "input" || hookName == "output")) {
        rules_.bases.push_back({index, hookName == "input" ? Hook::Input : Hook::Output,
                                prio->get<std::int64_t>(), policy != nullptr && *policy == "drop"});
    }
    return true;
}

void NftReader::ReadSet(const json& set) {
    const json* elem = Member(set, "elem");
    // A set listed without elements is not stored. A rule that names it then ends as unjudged, not
    // as one that matches nothing.
    if (elem != nullptr) {
        sets_[{TextOf(set, "family"), TextOf(set, "table"), TextOf(set, "name")}] = elem;
    }
}

bool NftReader::ReadRule(const json& rule, std::size_t item) {
    const std::string where = "item " + std::to_string(item + 1) + " (a rule)";
    if (!HasTexts(rule, where, {"family", "table", "chain"})) {
        return false;
    }
    const ChainKey key{TextOf(rule, "family"), TextOf(rule, "table"), TextOf(rule, "chain")};
    const auto chain = chains_.find(key);
    // The first pass has registered the chains by now, so a missing one is an error of the
    // listing, not of its order.
    if (chain == chains_.end()) {
        return Fail(where + " is in chain " + std::get<0>(key) + ' ' + std::get<1>(key) + ' ' +
                    std::get<2>(key) + ", which the rule set does not have");
    }
    const std::string shown = "a rule of chain " + rules_.chains[chain->second].Shown();
    if (const json* handle = Member(rule, "handle"); handle != nullptr && !handle->is_number()) {
        return Fail(shown + " has a \"handle\" that is not a number");
    }
    const json* expr = Member(rule, "expr");
    if (expr == nullptr) {
        return true;  // a rule without statements does nothing
    }
    if (!expr->is_array()) {
        return Fail(shown + " has an \"expr\" that is not a list");
    }
    FirewallRule read;
    // Made once from the whole rule, so the rules that come from one verdict map share the text of
    // the rule they stem from.
    read.text = RuleText(rule);
    return ReadStatements(*expr, chain->second, std::move(read), shown);
}

// Goes through the statements from left to right, as the kernel does: matches gather as tests
// until a verdict, a verdict map or a queue adds the rule and ends the reading. `rule` comes by
// value, being moved or copied into the set.
bool NftReader::ReadStatements(const json& expr, std::size_t chain, FirewallRule rule,
                               const std::string& where) {
    // Used if the end of the list is reached without a verdict; the last unknown statement gives
    // the reason.
    std::string unknown;  // a statement doctor does not know, which may be a verdict
    for (const json& statement : expr) {
        const auto member = OnlyMember(statement);
        if (!member) {
            return Fail(where + " has a statement that is not an object of one member");
        }
        const auto& [kind, body] = *member;
        if (kind == "match") {
            // MatchTest follows both sides without a check, so they have to be there.
            if (!body->is_object() || Member(*body, "left") == nullptr ||
                Member(*body, "right") == nullptr) {
                return Fail(where + " has a match without a left and a right side");
            }
            // TextOf would turn an operator of another type into an empty text and hide the
            // mistake.
            if (const json* op = Member(*body, "op"); op != nullptr && !op->is_string()) {
                return Fail(where + " has a match whose \"op\" is not a text");
            }
            rule.tests.push_back(MatchTest(*body, chain));
        } else if (VERDICTS.contains(kind)) {
            if (!Verdict(kind, *body, chain, rule, where)) {
                return false;
            }
            rules_.chains[chain].rules.push_back(std::move(rule));
            return true;
        } else if (kind == "vmap") {
            // The tests gathered so far go along and are copied into the rule of each element.
            ReadVerdictMap(*body, chain, rule);
            return true;
        } else if (kind == "queue") {
            rule.action = RuleAction::Unknown;
            rule.unknown = "it hands the packet to a program (queue)";
            rules_.chains[chain].rules.push_back(std::move(rule));
            return true;
        } else if (IsOneOf(kind, LIMITING)) {
            // Whether a limit lets this packet pass depends on traffic before it, so the rule may
            // or may not go on from here.
            rule.tests.push_back(Unjudged(StatementText(kind, *body)));
        } else if (!IsOneOf(kind, PASSING)) {
            // A statement doctor does not know may stop the rule, or be its verdict.
            rule.tests.push_back(Unjudged(kind));
            unknown = kind;
        }
    }
    if (!unknown.empty()) {
        rule.action = RuleAction::Unknown;
        rule.unknown = "it depends on its statement " + unknown;
    }
    // A rule of matches and passing statements keeps the action a FirewallRule starts with.
    rules_.chains[chain].rules.push_back(std::move(rule));
    return true;
}

std::optional<std::size_t> NftReader::Target(const json& jump, std::size_t chain) const {
    const json* target = Member(jump, "target");
    if (target == nullptr || !target->is_string()) {
        return std::nullopt;
    }
    // A jump stays within its table, so the name is looked up with the family and table of the
    // calling chain.
    const FirewallChain& from = rules_.chains[chain];
    const auto found = chains_.find({from.family, from.table, target->get<std::string>()});
    return found != chains_.end() ? std::optional(found->second) : std::nullopt;
}

bool NftReader::Verdict(const std::string& kind, const json& body, std::size_t chain,
                        FirewallRule& rule, const std::string& where) {
    rule.action = VERDICTS.find(kind)->second;
    if (rule.action != RuleAction::Jump && rule.action != RuleAction::Goto) {
        return true;
    }
    const auto target = Target(body, chain);
    if (!target) {
        // The kernel takes no rule with such a jump, so the listing is refused; in a verdict map
        // the same lack makes just that element unknown.
        return Fail(where + " has a " + kind + " whose target is not a chain of its table");
    }
    rule.target = *target;
    return true;
}

// For "udp dport vmap { 53 : accept, 67 : drop }" this adds two rules: ports 53 to 53 with accept,
// then 67 to 67 with drop. A packet to port 80 matches neither and goes on to the next rule, as it
// does after a lookup without a result.
void NftReader::ReadVerdictMap(const json& vmap, std::size_t chain, const FirewallRule& rule) {
    // A lookup picks at most one element: as many rules, each testing the key for its element.
    const json* key = Member(vmap, "key");
    const json* data = Member(vmap, "data");
    const json* set = data != nullptr ? Member(*data, "set") : nullptr;
    // "@name" stands for a map listed on its own; its elements were stored by ReadSet without the
    // @.
    if (data != nullptr && data->is_string() && data->get<std::string>().starts_with('@')) {
        const FirewallChain& from = rules_.chains[chain];
        const auto found =
            sets_.find({from.family, from.table, data->get<std::string>().substr(1)});
        set = found != sets_.end() ? found->second : nullptr;
    }
    // An unreadable map becomes one rule of unknown outcome, which still carries the tests before
    // it.
    if (key == nullptr || set == nullptr || !set->is_array()) {
        FirewallRule unknown = rule;
        unknown.action = RuleAction::Unknown;
        unknown.unknown = "it depends on a verdict map doctor cannot read";
        rules_.chains[chain].rules.push_back(std::move(unknown));
        return;
    }
    // The key is the same for the whole map; the copies below differ in their values.
    const PacketTest field = FieldTest(*key);
    for (const json& pair : *set) {
        FirewallRule element = rule;
        const auto verdict =
            pair.is_array() && pair.size() == 2 ? OnlyMember(pair[1]) : std::nullopt;
        PacketTest test = field;
        // The two excluded fields need no values. When AddValues fails, the half-filled test is
        // replaced as a whole.
        if (test.field != PacketField::Unjudged && test.field != PacketField::OtherHeader &&
            !AddValues(pair[0], chain, test, 0)) {
            test = Unjudged(ExprText(*key, false, 0));
        }
        element.tests.push_back(std::move(test));
        const auto action = verdict ? VERDICTS.find(verdict->first) : VERDICTS.end();
        const bool calls = action != VERDICTS.end() && (action->second == RuleAction::Jump ||
                                                        action->second == RuleAction::Goto);
        const auto target = calls ? Target(*verdict->second, chain) : std::nullopt;
        // The element may then do anything, but the others can still be judged, so the reading
        // does not fail.
        if (action == VERDICTS.end() || (calls && !target)) {
            element.action = RuleAction::Unknown;
            element.unknown = "it depends on a verdict map doctor cannot read";
        } else {
            element.action = action->second;
            // 0 is a filler for verdicts that call no chain; the walk reads the target for jumps
            // and gotos.
            element.target = target.value_or(0);
        }
        rules_.chains[chain].rules.push_back(std::move(element));
    }
}

// Expects both sides to be there and "op" to be a text or missing, as ReadStatements checks.
PacketTest NftReader::MatchTest(const json& match, std::size_t chain) {
    const json& left = *Member(match, "left");
    const json& right = *Member(match, "right");
    const std::string op = Member(match, "op") != nullptr ? TextOf(match, "op") : "==";
    PacketTest test = FieldTest(left);
    const std::string words = StatementText("match", match);
    if (test.field == PacketField::Unjudged) {
        // Made anew with the words of the whole match, since FieldTest knew the left side alone.
        return Unjudged(words);
    }
    if (test.field == PacketField::OtherHeader) {
        // The values on the right make no difference for a header the packet does not have.
        return test;
    }
    if (op == "==" || op == "in" || op == "!=") {
        // The values are gathered as for "==" and the flag turns the result round.
        test.negated = op == "!=";
        return AddValues(right, chain, test, 0) ? test : Unjudged(words);
    }
    const auto bound = Number(right, test.field);
    // Names have no order, and a bound that is a set or an unreadable text cannot limit a range.
    if (IsNameField(test.field) || !bound) {
        return Unjudged(words);
    }
    const std::uint64_t n = *bound;
    if (op == "<") {
        // Below 0 lies nothing, and n - 1 would wrap round to the largest value, so the list stays
        // empty. "< 1024" gives 0 to 1023.
        test.ranges = n == 0 ? std::vector<NumberRange>{} : std::vector{NumberRange{0, n - 1}};
    } else if (op == "<=") {
        test.ranges = {{0, n}};
    } else if (op == ">") {
        // n + 1 would wrap round to 0 at the top, turning a range that matches nothing into one
        // that matches everything. "> 1023" gives 1024 to ANY.
        test.ranges = n == ANY ? std::vector<NumberRange>{} : std::vector{NumberRange{n + 1, ANY}};
    } else if (op == ">=") {
        test.ranges = {{n, ANY}};
    } else {
        return Unjudged(words);
    }
    return test;
}

// Collects the values of a right side into names or ranges, going into lists, named sets and
// elements by calling itself.
bool NftReader::AddValues(const json& right, std::size_t chain, PacketTest& test, int depth) const {
    // Bounds references as well: a set whose elements name that same set would otherwise be
    // followed without end, whatever the depth of the text.
    if (depth > MAX_VALUE_DEPTH) {
        return false;
    }
    if (right.is_array()) {
        // Stops at the first value that cannot be read. An empty list succeeds and adds nothing.
        return std::all_of(right.begin(), right.end(), [&](const json& element) {
            return AddValues(element, chain, test, depth + 1);
        });
    }
    // Has to come before names are read, or "@lan" would be taken for an interface of that name.
    if (right.is_string() && right.get<std::string>().starts_with('@')) {
        const FirewallChain& from = rules_.chains[chain];
        const auto found =
            sets_.find({from.family, from.table, right.get<std::string>().substr(1)});
        return found != sets_.end() && AddValues(*found->second, chain, test, depth + 1);
    }
    if (IsNameField(test.field)) {
        // A protocol without a name comes as a number and is kept as its digits, so 17 becomes
        // "17".
        if (right.is_number_unsigned()) {
            test.names.push_back({std::to_string(right.get<std::uint64_t>()), false});
            return true;
        }
        if (right.is_string()) {
            // A trailing * is a wildcard; nft escapes a star that is part of the name.
            std::string name = right.get<std::string>();
            const bool prefix = name.ends_with('*') && !name.ends_with("\\*");
            if (prefix || name.ends_with("\\*")) {
                // "eth*" loses one character and becomes the prefix "eth"; "eth\*" loses two, gets
                // its star back and is the whole name "eth*".
                name.erase(name.size() - (prefix ? 1 : 2));
                name += prefix ? "" : "*";
            }
            test.names.push_back({std::move(name), prefix});
            return true;
        }
    } else if (const auto number = Number(right, test.field)) {
        // A single value is a range of one: 53 becomes 53 to 53.
        test.ranges.push_back({*number, *number});
        return true;
    }
    const auto member = OnlyMember(right);
    // Ends here for a text that is no number, such as a service name in place of a port.
    if (!member) {
        return false;
    }
    const auto& [kind, body] = *member;
    if (kind == "set") {
        return AddValues(*body, chain, test, depth + 1);
    }
    if (kind == "elem") {
        const json* val = Member(*body, "val");
        return val != nullptr && AddValues(*val, chain, test, depth + 1);
    }
    // A range needs an order, so it is refused for fields compared by name.
    if (kind == "range" && !IsNameField(test.field) && body->is_array() && body->size() == 2) {
        const auto low = Number((*body)[0], test.field);
        const auto high = Number((*body)[1], test.field);
        if (low && high) {
            test.ranges.push_back({*low, *high});
        }
        return low && high;
    }
    if (kind == "prefix" && IsAddressField(test.field)) {
        const json* addr = Member(*body, "addr");
        const json* len = Member(*body, "len");
        const auto address = addr != nullptr ? Number(*addr, test.field) : std::nullopt;
        // A length above 32 would make the shift count below wrap round, so it is refused first.
        if (!address || len == nullptr || !len->is_number_unsigned() ||
            len->get<std::uint64_t>() > 32) {
            return false;
        }
        const std::uint64_t host = (std::uint64_t{1} << (32 - len->get<std::uint64_t>())) - 1;
        test.ranges.push_back({*address & ~host, *address | host});
        return true;
    }
    // Other forms, such as a concatenation of several fields, cannot be held in one test and leave
    // it unjudged.
    return false;
}

}  // namespace

// `json` is the text here and hides the alias of the parser's type. The reader lives for this
// call, so no pointer in sets_ outlasts the text it was read from by more than the return.
RuleSetRead ReadNftRules(std::string_view json) {
    return NftReader().Read(json);
}

}  // namespace quernet::cli
