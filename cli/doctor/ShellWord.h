#pragma once
// Names from outside (interfaces, firewall chains) as words of the commands doctor prints for a
// person to paste into a shell.

#include <string>
#include <string_view>

namespace quernet::cli {

/// Whether `name` may go into a printed command as it is: letters, digits and ._- only, nothing
/// a shell or nft would read as more.
bool IsPlainName(std::string_view name);

/// Whether a terminal shows every byte of `name` as typed (printable ASCII, no blank), so that
/// a command holding it can be printed, read and pasted back byte for byte.
bool IsPrintableName(std::string_view name);

/// The line a fix gives in place of a command that cannot be printed safely, for `name` (shown
/// with its controls as \xNN): "# not printed: WHAT NAME cannot be written safely in a command;
/// TASK by hand".
std::string NotPrinted(std::string_view what, std::string_view name, std::string_view task);

/// `word` as one word of a shell command: as it is when plain, else in single quotes (a quote
/// in it closed, escaped and reopened). Only for printable names: the caller checks.
std::string ShellWord(std::string_view word);

}  // namespace quernet::cli
