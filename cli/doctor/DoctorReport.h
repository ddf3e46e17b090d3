#pragma once
// What doctor finds out about the computer when a unit is missing, and what it makes of it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Discovery.h"
#include "FirewallReport.h"
#include "InterfaceChoice.h"
#include "NetObserver.h"
#include "ProcReaders.h"

namespace quernet::cli {

struct InterfaceAddress {
    Ipv4Address address = 0;
    int prefixLength = 0;
    bool probed = false;
    std::optional<NotProbed> notProbed;  // why not, when not
};

struct InterfaceReport {
    std::string name;
    InterfaceState state;
    std::vector<InterfaceAddress> addresses;
    std::optional<RpFilter> rpFilter;
    std::optional<RefusedInterface> refused;  // the discovery run could not use it
    std::size_t answered = 0;                 // unit interfaces heard on it
    std::string master;  // the bridge (or bond) it is a port of; empty when none

    bool Probed() const;
    /// Probed, and the discovery run could use it.
    bool Used() const { return Probed() && !refused; }
    /// Why "Find" probes none of its addresses, in words; empty when it probes one.
    std::string WhyNotProbed() const;
};

struct Finding {
    std::string what;  // in plain words
    /// The commands that fix it, one a line; a line that begins with # says why a command could
    /// not be printed. Empty when there is none.
    std::string fix;
};

struct DoctorReport {
    std::vector<InterfaceReport> interfaces;
    FindResult find = FindResult::Failed;
    std::size_t answered = 0;                    // unit interfaces listed
    std::optional<std::uint64_t> rpDropsBefore;  // the kernel's counter around the run
    std::optional<std::uint64_t> rpDropsAfter;
    FirewallReport firewall;

    /// Replies the kernel dropped by reverse-path filtering during the run, when it could tell.
    std::optional<std::uint64_t> RpDrops() const;
};

/// The interfaces of `table` by name, in the table's order, each address with the choice that
/// `choices` (of ChooseInterfaces, one per entry) made for it.
std::vector<InterfaceReport> InterfaceReports(std::span<const InterfaceEntry> table,
                                              std::span<const std::optional<NotProbed>> choices);

/// The interfaces whose endpoints the run used, and those that refused it, with their
/// addresses, as the firewall is checked for them.
std::vector<CheckedInterface> UsedInterfaces(std::span<const InterfaceReport> interfaces);
std::vector<CheckedInterface> RefusedInterfaces(std::span<const InterfaceReport> interfaces);

/// Everything that can hide a unit, most likely first, each with its fix.
std::vector<Finding> Findings(const DoctorReport& report);

/// "N replies were dropped by reverse-path filtering on this computer".
std::string RpDropsText(std::uint64_t drops);

/// What a setting of rp_filter means for units: "off", "strict", "loose".
std::string RpFilterMeaning(int value);

}  // namespace quernet::cli
