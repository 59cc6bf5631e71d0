// The one request the installer sends to the authentication package through LsaCallAuthenticationPackage,
// and its reply. Both are unsigned 32-bit words, most significant byte first:
//   request: code (GetOperationalVersion), format version (RequestFormat), MessageTag
//   reply:   the package's operational version, MessageTag echoed
#pragma once

#include <cstddef>
#include <cstdint>

namespace TnLsaProtocol {

// The name the package gives LSA, which callers look it up by (LsaLookupAuthenticationPackage).
constexpr char PackageName[] = "TnLsaDll";

constexpr uint32_t GetOperationalVersion = 11;
constexpr uint32_t RequestFormat = 1;
constexpr uint32_t MessageTag = 0x546E4C73; // "TnLs"

constexpr size_t RequestSize = 12;
constexpr size_t ReplySize = 8;

inline void EncodeWord32(uint32_t value, uint8_t* out)
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

inline uint32_t DecodeWord32(const uint8_t* in)
{
    return (uint32_t(in[0]) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | uint32_t(in[3]);
}

} // namespace TnLsaProtocol
