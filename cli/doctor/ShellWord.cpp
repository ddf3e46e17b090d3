/*
 * Sorts names into those a printed command can hold bare, those ShellWord must quote, and those
 * for which a caller prints NotPrinted's comment line instead of a command.
 */
#include "ShellWord.h"

#include <algorithm>
#include <cctype>

#include "ShownText.h"

namespace quernet::cli {

bool IsPlainName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
    });
}

bool IsPrintableName(std::string_view name) {
    // Bytes from 0x80 up fail whether char is signed (they are negative) or unsigned (they exceed
    // 0x7F).
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < '\x7F'; });
}

std::string ShellWord(std::string_view word) {
    if (IsPlainName(word)) {
        return std::string(word);
    }
    std::string quoted = "'";
    for (const char c : word) {
        // Inside single quotes nothing can be escaped, so it's becomes 'it'\''s'. An empty word is
        // not plain and comes out as ''.
        quoted += c == '\'' ? std::string_view("'\\''") : std::string_view(&c, 1);
    }
    return quoted + '\'';
}

std::string NotPrinted(std::string_view what, std::string_view name, std::string_view task) {
    return "# not printed: " + std::string(what) + ' ' + ShownUtf8(name) +
           " cannot be written safely in a command; " + std::string(task) + " by hand";
}

}  // namespace quernet::cli
