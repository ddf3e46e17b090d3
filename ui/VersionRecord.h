#pragma once
// The program's version record. The About box shows its legal notice; the build reads the fields
// from this file (packaging/VersionRecord.cmake) for the desktop entry and the Debian package, so
// each field is written once, here, as `.Field = "text",` on a line of its own.

#include <array>
#include <string_view>

namespace quernet {

// NOLINTBEGIN(readability-identifier-naming): the fields are named as Windows names them.
struct VersionRecord {
    std::array<unsigned, 4> FixedFileVersion;
    std::array<unsigned, 4> FixedProductVersion;
    std::string_view ProductName;
    std::string_view ProductVersion;
    std::string_view FileVersion;
    std::string_view FileDescription;
    std::string_view InternalName;
    std::string_view OriginalFilename;
    std::string_view Comments;
    std::string_view CompanyName;
    std::string_view LegalCopyright;
};
// NOLINTEND(readability-identifier-naming)

// clang-format off
inline constexpr VersionRecord VERSION_RECORD{
    .FixedFileVersion = {1, 1, 0, 1},
    .FixedProductVersion = {1, 1, 0, 1},
    .ProductName = "Oltrix WEB IP Address Configurator",
    .ProductVersion = "1, 1, 0, 1",
    .FileVersion = "1, 1, 0, 1",
    .FileDescription = "Tool to change the Oltrix-WebServer's IP configuration.",
    .InternalName = "Quernet",
    .OriginalFilename = "quernet",
    .Comments = "Function based on UDP broadcast --> Not through gateways. No password. No computer IP setup change.",
    .CompanyName = "The Quernet Project",
    .LegalCopyright = "Copyright (C) 2016 The Quernet Project.",
};
// clang-format on

}  // namespace quernet
