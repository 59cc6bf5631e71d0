// Message types of the package container: type byte, big-endian 32-bit body length, body.
#pragma once

#include <cstdint>

namespace PackageMessage {
constexpr uint8_t Name = 1;
constexpr uint8_t GroupTag1 = 2;
constexpr uint8_t GroupTag2 = 3;
constexpr uint8_t GroupTag4 = 4;
constexpr uint8_t GroupTag8 = 5;
constexpr uint8_t Platform = 100;
constexpr uint8_t Data = 101;

constexpr uint32_t MaxHeaderBody = 4096;
constexpr uint32_t NoGroup = 16;
constexpr uint8_t BothPlatforms = 0x03;
} // namespace PackageMessage
