// One file of the package as the container holds it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ByteIo.h"

struct PackageEntry
{
    std::string name; // UTF-8, backslash between folders
    uint32_t group = 16; // 1, 2, 4, 8, or 16 for no group tag
    std::optional<uint8_t> platform; // the platform message's byte; none: no platform message
    Bytes data;
};

// Group and platform texts as the manifest and the listing write them.
uint32_t ParseGroup(const std::string& text);
std::optional<uint8_t> ParsePlatform(const std::string& text);
std::string PlatformText(uint8_t platform);
