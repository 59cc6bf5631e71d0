#pragma once
// Numbers written as upper-case hexadecimal digits, the one formatter every text of the product uses.
#include <cstdint>
#include <string>

// At least minDigits digits, padded with leading zeros; no "0x".
std::wstring UpperHex(std::uint64_t value, unsigned minDigits = 1);

// "0x" and 8 digits, the way Windows error codes and result values are shown.
std::wstring HexCode32(std::uint32_t value);
