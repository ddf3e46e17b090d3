#pragma once
// What doctor reads of the kernel's own files, each reader given the folder that stands for "/"
// so that tests read fixture trees.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quernet::cli {

/// The reverse-path filter setting of one interface: 0 off, 1 strict, 2 loose.
struct RpFilter {
    int all = 0;  // net.ipv4.conf.all.rp_filter
    int own = 0;  // net.ipv4.conf.<interface>.rp_filter

    /// What the kernel applies: the larger of the two.
    int Effective() const { return own > all ? own : all; }
};

/// The setting of `interface`, read under root/proc/sys/net/ipv4/conf; nothing when a value
/// cannot be read or the name is not one of a single folder.
std::optional<RpFilter> ReadRpFilter(const std::filesystem::path& root, std::string_view interface);

/// The interface that `interface` is a port of (a bridge, a bond), read as the link
/// root/sys/class/net/<interface>/master; nothing when it has none.
std::optional<std::string> ReadMaster(const std::filesystem::path& root,
                                      std::string_view interface);

/// The kernel's count of packets dropped by reverse-path filtering since it started
/// (IPReversePathFilter in root/proc/net/netstat); nothing when it is not there.
std::optional<std::uint64_t> ReadReversePathDrops(const std::filesystem::path& root);

}  // namespace quernet::cli
