#pragma once
// The program's resources: its string table and its icons, registered by the program at start
// and loaded by number.

#include <span>
#include <string>
#include <string_view>

#include "WinTypes.h"

struct StringResource {
    UINT id;
    std::string_view text;
};

/// Adds the strings to the string table (an id given again replaces its text).
void RegisterStringTable(std::span<const StringResource> table);
/// The text of a string, or an empty text when the table has no such id.
std::string LoadString(UINT nID);

/// An icon resource: the same picture as XPM images of 32 x 32 and 16 x 16 pixels.
struct IconResource {
    UINT id;
    const char* const* image32;
    const char* const* image16;
};
/// A loaded icon; shared, nothing destroys it.
using HICON = const IconResource*;

/// Adds an icon (an id given again replaces it). The images must live as long as the program.
void RegisterIcon(const IconResource& icon);
/// The icon, or nullptr when there is no such id.
HICON LoadIcon(UINT nID);
