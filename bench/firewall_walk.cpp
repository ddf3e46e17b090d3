// firewall_walk: doctor's check of an nft rule set (read and walked) for the replies on three
// interfaces, beside the exhaustive walk it replaced, on the 93-rule fan-out that stalled the
// old one, a fan-out of 1,000 rules as deep as the kernel lets jumps nest, and 1,000 rules in one
// chain. The old walk stops after a budget of rules; "capped" 1 says it did not finish.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ExhaustiveFirewallWalk.h"
#include "Firewall.h"
#include "RowBenchmarks.h"

namespace quernet::bench {
namespace {

/// Rules the old walk may visit in one check: about a second of an optimised build.
constexpr std::uint64_t BUDGET = 1'000'000;

const std::vector<std::string> NAMES{"eth0", "eth1", "wlan0"};

std::string FixtureFanOut() {
    std::ifstream file(std::filesystem::path(QUERNET_NFT_FIXTURES) / "fanout.json");
    return {std::istreambuf_iterator<char>(file), {}};
}

/// A rule of chain `chain` of table inet filter, in nft's JSON.
std::string Rule(const std::string& chain, const std::string& statements) {
    return R"(,{"rule":{"family":"inet","table":"filter","chain":")" + chain + R"(","expr":[)" +
           statements + "]}}";
}

std::string TcpAccept(int port) {
    return R"({"match":{"op":"==","left":{"payload":{"protocol":"tcp","field":"dport"}},"right":)" +
           std::to_string(port) + R"(}},{"accept":null})";
}

/// An input chain with a policy of drop that lets established packets and loopback in, then
/// `body` (rules of its own and further chains).
std::string RuleSet(const std::string& body) {
    return R"({"nftables":[{"table":{"family":"inet","name":"filter"}},)"
           R"({"chain":{"family":"inet","table":"filter","name":"input","type":"filter",)"
           R"("hook":"input","prio":0,"policy":"drop"}})" +
           Rule("input", R"({"match":{"op":"in","left":{"ct":{"key":"state"}},)"
                         R"("right":["established","related"]}},{"accept":null})") +
           Rule("input", R"({"match":{"op":"==","left":{"meta":{"key":"iifname"}},"right":"lo"}},)"
                         R"({"accept":null})") +
           body + "]}";
}

/// input and chains c1 to c14 each hold 66 jumps to the next chain, c15 eight accepts for TCP
/// ports: 1,000 rules, jumps 15 deep.
std::string FanOut1000() {
    constexpr int DEPTH = 15;
    constexpr int JUMPS = 66;
    std::string body;
    for (int level = 1; level <= DEPTH; ++level) {
        body += R"(,{"chain":{"family":"inet","table":"filter","name":"c)" + std::to_string(level) +
                R"("}})";
    }
    for (int level = 0; level < DEPTH; ++level) {
        const std::string chain = level == 0 ? "input" : "c" + std::to_string(level);
        for (int jump = 0; jump < JUMPS; ++jump) {
            body += Rule(chain, R"({"jump":{"target":"c)" + std::to_string(level + 1) + R"("}})");
        }
    }
    for (int port = 0; port < 8; ++port) {
        body += Rule("c" + std::to_string(DEPTH), TcpAccept(9000 + port));
    }
    return RuleSet(body);
}

/// 998 accepts for TCP ports after the two of every input chain: 1,000 rules in one chain.
std::string Flat1000() {
    std::string body;
    for (int port = 0; port < 998; ++port) {
        body += Rule("input", TcpAccept(10000 + port));
    }
    return RuleSet(body);
}

template <std::string (*Make)()>
void Exhaustive(benchmark::State& state) {
    const std::string json = Make();
    ExhaustiveVerdict verdict;
    for ([[maybe_unused]] auto _ : state) {
        verdict = ExhaustiveNftWalk(json, NAMES, BUDGET);
        benchmark::DoNotOptimize(verdict.dropped.data());
    }
    state.counters["rules_visited"] = static_cast<double>(verdict.rulesVisited);
    state.counters["capped"] = verdict.capped ? 1 : 0;
    state.counters["dropped"] = static_cast<double>(verdict.dropped.size());
}

template <std::string (*Make)()>
void Memo(benchmark::State& state) {
    const std::string json = Make();
    std::vector<cli::CheckedInterface> interfaces;
    interfaces.reserve(NAMES.size());
    for (const std::string& name : NAMES) {
        interfaces.push_back({name, {}});
    }
    cli::FirewallVerdict verdict;
    for ([[maybe_unused]] auto _ : state) {
        verdict = cli::CheckNftRuleset(json, interfaces, {});
        benchmark::DoNotOptimize(verdict.replies.blocking.data());
    }
    std::size_t dropped = 0;
    for (const cli::BlockingRule& rule : verdict.replies.blocking) {
        dropped += rule.interfaces.size();
    }
    state.counters["dropped"] = static_cast<double>(dropped);
    state.counters["error"] = verdict.error.empty() ? 0 : 1;
}

int Run(int argc, char** argv) {
    const std::pair<const char*, void (*)(benchmark::State&)> benchmarks[] = {
        {"fanout_93/before:exhaustive", Exhaustive<FixtureFanOut>},
        {"fanout_93/now:CheckNftRuleset", Memo<FixtureFanOut>},
        {"fanout_1000/before:exhaustive", Exhaustive<FanOut1000>},
        {"fanout_1000/now:CheckNftRuleset", Memo<FanOut1000>},
        {"flat_1000/before:exhaustive", Exhaustive<Flat1000>},
        {"flat_1000/now:CheckNftRuleset", Memo<Flat1000>},
    };
    for (const auto& [name, function] : benchmarks) {
        benchmark::RegisterBenchmark(name, function)->Unit(benchmark::kMillisecond);
    }
    return RunRegisteredBenchmarks(argc, argv);
}

}  // namespace
}  // namespace quernet::bench

int main(int argc, char** argv) {
    return quernet::bench::Run(argc, argv);
}
