/*
 * Keeps the strings and icons in two maps by id, each created on first use so that even a
 * registration during static initialisation finds its map ready.
 */
#include "ResourceRegistry.h"

#include <map>

namespace {

std::map<UINT, std::string>& Strings() {
    static std::map<UINT, std::string> strings;
    return strings;
}

std::map<UINT, IconResource>& Icons() {
    static std::map<UINT, IconResource> icons;
    return icons;
}

}  // namespace

void RegisterStringTable(std::span<const StringResource> table) {
    for (const StringResource& entry : table) {
        Strings()[entry.id] = std::string(entry.text);
    }
}

std::string LoadString(UINT nID) {
    const auto found = Strings().find(nID);
    return found == Strings().end() ? std::string() : found->second;
}

void RegisterIcon(const IconResource& icon) {
    Icons()[icon.id] = icon;
}

HICON LoadIcon(UINT nID) {
    const auto found = Icons().find(nID);
    // The pointer stays valid while other icons are added, as map nodes do not move.
    return found == Icons().end() ? nullptr : &found->second;
}
