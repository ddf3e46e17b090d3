// apply_reference: apply as it was before it converged (reference/BurstApply), for
// bench/run-apply to measure beside quernet-cli apply: reads a plan, finds, sends every command
// at once and verifies for up to 30 s; one JSON line per line of the plan, {"line":N,
// "result":"verified"|"reports other"|"not seen"|"not sent"|"not found"}. A line whose unit
// lost the probe of the first find is "not found" and the others go on (the apply it stands for
// refused the whole plan then), so that the engine is measured. Runs only inside a simulated LAN.

#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "BurstApply.h"
#include "Discover.h"
#include "ExitCodes.h"
#include "Json.h"
#include "NetnsGuard.h"
#include "Plan.h"
#include "PosixSockets.h"

namespace quernet {
namespace {

constexpr std::chrono::milliseconds VERIFY_TIMEOUT{30000};

const char* ResultWord(const bench::BurstOutcome& outcome) {
    if (!outcome.sent) {
        return "not sent";
    }
    switch (outcome.verification.verdict) {
        case cli::Verdict::Verified:
            return "verified";
        case cli::Verdict::ReportsOther:
            return "reports other";
        case cli::Verdict::NotSeen:
            break;
    }
    return "not seen";
}

/// Applies the plan in the file `path` as apply did before it converged.
int ApplyOnce(const char* path) {
    if (!InPrivateNetworkNamespace()) {
        std::cerr << NetnsRefusal("apply_reference");
        return EXIT_NO_NAMESPACE;
    }
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    const cli::Plan plan = cli::ReadPlan(text.str());
    if (!plan.errors.empty()) {
        std::cerr << "apply_reference: " << path << " is not a plan\n";
        return EXIT_USAGE;
    }

    PosixSockets sockets;
    cli::Session session(sockets, std::cout, std::cerr, false);
    const cli::Discovery discovery = cli::Discover(session, {});
    const cli::UnitIndex index(discovery.units);
    std::vector<cli::Change> changes;
    std::vector<const cli::FoundUnit*> targets;
    for (const cli::Change& change : plan.changes) {
        if (const cli::FoundUnit* target = index.FindTarget(change).unit) {
            changes.push_back(change);
            targets.push_back(target);
        } else {
            std::cout << cli::JsonLine({{"line", change.idAt->line}, {"result", "not found"}})
                      << '\n';
        }
    }
    const bench::BurstDelivery delivery = bench::BurstSendAndVerify(
        session, changes, targets, discovery.units.size(), VERIFY_TIMEOUT);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        std::cout << cli::JsonLine({{"line", changes[i].idAt->line},
                                    {"result", ResultWord(delivery.outcomes[i])}})
                  << '\n';
    }
    return delivery.networkFailed ? EXIT_FAILED : 0;
}

}  // namespace
}  // namespace quernet

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "Usage: apply_reference PLAN\n";
        return quernet::EXIT_USAGE;
    }
    return quernet::ApplyOnce(argv[1]);
}
