/*
 * Converts the group and platform fields between text and value. Texts must match exactly, so "01"
 * is no group, and unknown ones throw.
 */
#include "PackageEntry.h"

#include <cstdio>
#include <stdexcept>

#include "PackageMessage.h"

namespace {
constexpr const char* BothText = "both";
}

uint32_t ParseGroup(const std::string& text)
{
    for (uint32_t group : {1u, 2u, 4u, 8u, 16u})
    {
        if (text == std::to_string(group))
            return group;
    }
    throw std::runtime_error("invalid group '" + text + "' (1, 2, 4, 8 or 16)");
}

// "both" means no platform message, while "0x03" asks for an explicit one with that byte.
std::optional<uint8_t> ParsePlatform(const std::string& text)
{
    if (text == BothText)
        return std::nullopt;
    for (uint8_t platform : {uint8_t(0x01), uint8_t(0x02), uint8_t(0x03)})
    {
        // PlatformText gives "both" for 0x03, so the text "0x03" needs its own comparison.
        if (text == PlatformText(platform) || (platform == PackageMessage::BothPlatforms && text == "0x03"))
            return platform;
    }
    throw std::runtime_error("invalid platform '" + text + "' (both, 0x01, 0x02 or 0x03)");
}

std::string PlatformText(uint8_t platform)
{
    if (platform == PackageMessage::BothPlatforms)
        return BothText;
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", platform);
    return text;
}
