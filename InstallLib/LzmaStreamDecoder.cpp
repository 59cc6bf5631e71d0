#include "InstallLib/LzmaStreamDecoder.h"

#include <LzmaDec.h>

#include <algorithm>
#include <new>
#include <string>

#include "foundation/WException.h"

namespace {
constexpr uint64_t SizeNotGiven = ~uint64_t(0);

void* SdkAlloc(void*, size_t size) { return ::operator new(size, std::nothrow); }
void SdkFree(void*, void* address) { ::operator delete(address); }
ISzAlloc sdkAllocator = {SdkAlloc, SdkFree};

[[noreturn]] void RaiseDecodeFailed(SRes result)
{
    throw InstallError(std::wstring(LzmaStreamText::DecodeFailed) + std::to_wstring(result));
}
} // namespace

struct LzmaStreamDecoder::State
{
    CLzmaDec decoder;
    State() { LzmaDec_Construct(&decoder); }
    ~State() { LzmaDec_Free(&decoder, &sdkAllocator); }
};

LzmaStreamDecoder::LzmaStreamDecoder(const BYTE* stream, size_t size)
{
    if (size < HeaderSize)
        throw InstallError(std::wstring(LzmaStreamText::TooShort));
    CLzmaProps properties;
    if (LzmaProps_Decode(&properties, stream, LZMA_PROPS_SIZE) != SZ_OK)
        throw InstallError(std::wstring(LzmaStreamText::BadProperties));
    uint64_t outputSize = 0;
    for (int i = 7; i >= 0; --i)
        outputSize = (outputSize << 8) | stream[LZMA_PROPS_SIZE + i];
    if (outputSize == SizeNotGiven)
        throw InstallError(std::wstring(LzmaStreamText::EndMarkerSize));

    state_ = std::make_unique<State>();
    const SRes result = LzmaDec_Allocate(&state_->decoder, stream, LZMA_PROPS_SIZE, &sdkAllocator);
    if (result == SZ_ERROR_MEM)
        throw std::bad_alloc();
    if (result != SZ_OK)
        throw InstallError(std::wstring(LzmaStreamText::BadProperties));
    LzmaDec_Init(&state_->decoder);
    input_ = stream + HeaderSize;
    remainingInput_ = size - HeaderSize;
    remainingOutput_ = outputSize;
}

LzmaStreamDecoder::~LzmaStreamDecoder() = default;

size_t LzmaStreamDecoder::Decode(BYTE* out, size_t capacity)
{
    const SizeT wanted = static_cast<SizeT>(std::min<uint64_t>(capacity, remainingOutput_));
    SizeT produced = wanted;
    SizeT consumed = remainingInput_;
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    SRes result = LzmaDec_DecodeToBuf(&state_->decoder, out, &produced, input_, &consumed, LZMA_FINISH_ANY, &status);
    // The decoder returns short without an error when the input runs out or an end marker comes early.
    if (result == SZ_OK && produced < wanted)
        result = status == LZMA_STATUS_NEEDS_MORE_INPUT ? SZ_ERROR_INPUT_EOF : SZ_ERROR_DATA;
    if (result != SZ_OK)
        RaiseDecodeFailed(result);
    input_ += consumed;
    remainingInput_ -= consumed;
    remainingOutput_ -= produced;
    return produced;
}
