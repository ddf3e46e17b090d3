/*
 * Reads single facts about interfaces and dropped packets from text files and links under a given
 * root. Each reader returns nothing when its source is missing or malformed, so a caller can tell
 * "not known" from a real zero. Interface names are checked before they become part of a path.
 */
#include "ProcReaders.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quernet::cli {
namespace {

// Fails on a missing file, on text that does not start with a number and on one too large for int;
// whatever follows the number is ignored.
std::optional<int> ReadSetting(const std::filesystem::path& file) {
    std::ifstream in(file);
    int value = 0;
    if (!(in >> value)) {
        return std::nullopt;
    }
    return value;
}

/// An interface name never holds a slash and is never "." or ".."; anything else would read
/// another file than the interface's own.
bool IsFolderName(std::string_view interface) {
    return !interface.empty() && interface != "." && interface != ".." &&
           interface.find('/') == std::string_view::npos;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

}  // namespace

std::optional<RpFilter> ReadRpFilter(const std::filesystem::path& root,
                                     std::string_view interface) {
    if (!IsFolderName(interface)) {
        return std::nullopt;
    }
    const std::filesystem::path conf = root / "proc/sys/net/ipv4/conf";
    const auto all = ReadSetting(conf / "all/rp_filter");
    const auto own = ReadSetting(conf / std::string(interface) / "rp_filter");
    // Both values are required, since Effective takes the larger: with only one read, the result
    // could be too low.
    if (!all || !own) {
        return std::nullopt;
    }
    return RpFilter{*all, *own};
}

std::optional<std::string> ReadMaster(const std::filesystem::path& root,
                                      std::string_view interface) {
    if (!IsFolderName(interface)) {
        return std::nullopt;
    }
    std::error_code error;
    // The error code overload keeps a missing link, the normal case for an interface without a
    // master, from throwing. Only the last part of the link's target is used, so "../br0" gives
    // "br0".
    const std::filesystem::path master = std::filesystem::read_symlink(
        root / "sys/class/net" / std::string(interface) / "master", error);
    if (error || master.filename().empty()) {
        return std::nullopt;
    }
    return master.filename().string();
}

std::optional<std::uint64_t> ReadReversePathDrops(const std::filesystem::path& root) {
    // Each group is two lines: "TcpExt: name name ..." and "TcpExt: value value ...".
    std::ifstream in(root / "proc/net/netstat");
    for (std::string names, values; std::getline(in, names) && std::getline(in, values);) {
        const std::vector<std::string> nameWords = Words(names);
        const std::vector<std::string> valueWords = Words(values);
        // Values are found by position, so a pair whose labels or word counts differ ends the
        // reading rather than risk a number from another column.
        if (nameWords.size() != valueWords.size() || nameWords.empty() ||
            nameWords.front() != valueWords.front()) {
            return std::nullopt;
        }
        // Word 0 is the group's label, so the counters start at 1.
        for (std::size_t i = 1; i < nameWords.size(); ++i) {
            if (nameWords[i] == "IPReversePathFilter") {
                const std::string& text = valueWords[i];
                std::uint64_t count = 0;
                const auto [end, error] =
                    std::from_chars(text.data(), text.data() + text.size(), count);
                // from_chars stops at the first character that is no digit, so "12x" gives no
                // error; comparing `end` rejects it.
                if (error != std::errc{} || end != text.data() + text.size()) {
                    return std::nullopt;
                }
                return count;
            }
        }
    }
    return std::nullopt;
}

}  // namespace quernet::cli
