#pragma once
// Unsigned 32-bit words in big-endian byte order, written to a growable buffer and read from a fixed one.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct Word32CodecResult
{
    std::wstring_view failure; // empty on success

    bool Succeeded() const { return failure.empty(); }
};

namespace Word32CodecText {
inline constexpr std::wstring_view OutOfSpace = L"EncodeWord32(): out of space";
inline constexpr std::wstring_view PrematureEnd = L"DecodeWord32(): premature end of input data";
} // namespace Word32CodecText

// Appends the 4 bytes of value; on failure the buffer is unchanged.
Word32CodecResult EncodeWord32(std::vector<uint8_t>& buffer, uint32_t value);

// Reads the word at position and advances position by 4; nothing is read when fewer than 4 bytes remain.
Word32CodecResult DecodeWord32(const uint8_t* data, size_t size, size_t& position, uint32_t& value);
