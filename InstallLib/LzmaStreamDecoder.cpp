/*
 * Decodes an LZMA stream held in memory, piece by piece, with the LZMA SDK. The constructor reads
 * the header, allocates the decoder and points the input just behind the header; each Decode call
 * continues where the previous one stopped, moving the input pointer and the remaining counts
 * together. State owns the SDK decoder and its allocator, and counts the decoded bytes so that its
 * destructor knows how much of the dictionary to wipe before freeing it.
 */
#include "InstallLib/LzmaStreamDecoder.h"

#include <LzmaDec.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "foundation/WException.h"

namespace {
constexpr uint64_t SizeNotGiven = ~uint64_t(0);

// The dictionary comes from VirtualAlloc: its pages cost nothing until the decoder writes them, and only the
// part that held data is wiped when it is freed. Smaller blocks go through operator new and delete.
constexpr size_t PageBlockSize = 1u << 20;

struct DecoderAllocator
{
    // Must stay the first member: the SDK hands back the address of this field, and SdkAlloc and
    // SdkFree cast it to the whole DecoderAllocator.
    ISzAlloc functions;
    void* pageBlock = nullptr;
};

void* SdkAlloc(void* allocator, size_t size)
{
    if (size < PageBlockSize)
        return ::operator new(size, std::nothrow);
    void* block = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    static_cast<DecoderAllocator*>(allocator)->pageBlock = block;
    return block;
}

void SdkFree(void* allocator, void* address)
{
    DecoderAllocator& owner = *static_cast<DecoderAllocator*>(allocator);
    if (address && address == owner.pageBlock)
    {
        VirtualFree(address, 0, MEM_RELEASE);
        owner.pageBlock = nullptr;
        return;
    }
    ::operator delete(address);
}

void Wipe(BYTE* block, size_t size)
{
    std::memset(block, 0xFE, size);
    // The empty assembly statement claims to read the block, so the compiler cannot drop the
    // memset as a store into memory that is about to be freed.
    __asm__ __volatile__("" : : "r"(block) : "memory");
}

[[noreturn]] void RaiseDecodeFailed(SRes result)
{
    throw InstallError(std::wstring(LzmaStreamText::DecodeFailed) + std::to_wstring(result));
}
} // namespace

struct LzmaStreamDecoder::State
{
    CLzmaDec decoder;
    DecoderAllocator allocator{{SdkAlloc, SdkFree}};
    uint64_t decoded = 0;

    // Clears the decoder's pointers, so the destructor can run even when the allocation failed or
    // was not reached.
    State() { LzmaDec_Construct(&decoder); }
    ~State()
    {
        // The dictionary is a ring filled from its start, so the smaller of the two numbers is the
        // part in use. After 1 MB decoded into a 16 MB dictionary only the first 1 MB is written,
        // and the other pages stay untouched.
        if (decoder.dic)
            Wipe(decoder.dic, static_cast<size_t>(std::min<uint64_t>(decoded, decoder.dicBufSize)));
        LzmaDec_Free(&decoder, &allocator.functions);
    }
};

LzmaStreamDecoder::LzmaStreamDecoder(const BYTE* stream, size_t size)
{
    if (size < HeaderSize)
        throw InstallError(std::wstring(LzmaStreamText::TooShort));
    CLzmaProps properties;
    if (LzmaProps_Decode(&properties, stream, LZMA_PROPS_SIZE) != SZ_OK)
        throw InstallError(std::wstring(LzmaStreamText::BadProperties));
    uint64_t outputSize = 0;
    // The size is stored little endian in the eight bytes behind the five property bytes, so the
    // loop starts with the highest one, header byte 12. The bytes 00 01 00 00 00 00 00 00 give
    // 256.
    for (int i = 7; i >= 0; --i)
        outputSize = (outputSize << 8) | stream[LZMA_PROPS_SIZE + i];
    if (outputSize == SizeNotGiven)
        throw InstallError(std::wstring(LzmaStreamText::EndMarkerSize));

    state_ = std::make_unique<State>();
    const SRes result = LzmaDec_Allocate(&state_->decoder, stream, LZMA_PROPS_SIZE, &state_->allocator.functions);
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
    // Both lengths go in as limits and come back as the amounts really written and read.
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
    state_->decoded += produced;
    return produced;
}
