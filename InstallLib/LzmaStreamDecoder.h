#pragma once
// Incremental decoding of an LZMA stream in the "alone" layout (13-byte header: properties, dictionary
// size, decompressed size), fed from memory and read out in pieces.
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace LzmaStreamText {
inline constexpr std::wstring_view TooShort = L"WriteFilesFromLzmaStream: insufficient stream length";
inline constexpr std::wstring_view BadProperties = L"LzmaDecodeProperties() failed: incorrect stream properties";
inline constexpr std::wstring_view EndMarkerSize = L"WriteFilesFromLzmaStream: end-of-stream marker not supported";
inline constexpr std::wstring_view DecodeFailed = L"LzmaDecode() failed: error ";
} // namespace LzmaStreamText

class LzmaStreamDecoder
{
public:
    static constexpr size_t HeaderSize = 13;

    // Checks the header and allocates the decoder's state and dictionary; raises InstallError for a stream
    // shorter than the header, invalid properties or a size that is not given. The stream must outlive
    // the decoder.
    LzmaStreamDecoder(const BYTE* stream, size_t size);
    ~LzmaStreamDecoder();
    LzmaStreamDecoder(const LzmaStreamDecoder&) = delete;
    LzmaStreamDecoder& operator=(const LzmaStreamDecoder&) = delete;

    uint64_t RemainingOutput() const { return remainingOutput_; }

    // Decodes the next min(capacity, RemainingOutput()) bytes into out and returns their number; raises
    // InstallError "LzmaDecode() failed: error N" when the data is corrupt or ends early.
    size_t Decode(BYTE* out, size_t capacity);

private:
    struct State;
    std::unique_ptr<State> state_;
    const BYTE* input_;
    size_t remainingInput_;
    uint64_t remainingOutput_;
};
