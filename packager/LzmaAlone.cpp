/*
 * Converts between plain bytes and an LZMA stream that starts with a 13-byte header, using the
 * LZMA SDK for the coding itself. Compression picks a dictionary from the input size, encodes into
 * an oversized buffer and then puts the header in front. Decompression reads that header first,
 * because it sizes the output and supplies the decoder's properties. SDK errors and length
 * mismatches become exceptions.
 */
#include "LzmaAlone.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <LzmaDec.h>
#include <LzmaEnc.h>

namespace {

// The SDK passes its allocator object first; it is not needed, as malloc and free keep no state
// here.
void* SdkAlloc(void*, size_t size)
{
    return std::malloc(size);
}
void SdkFree(void*, void* address)
{
    std::free(address);
}
ISzAlloc sdkAllocator = {SdkAlloc, SdkFree};

// All bits set in the size field marks a stream whose length is unknown.
constexpr uint64_t SizeNotGiven = ~uint64_t(0);
constexpr uint32_t MinDictionarySize = 1u << 12;

} // namespace

uint32_t DictionarySizeFor(uint64_t dataSize)
{
    // Each round tries 2^n and then 3 * 2^(n-1). For 5000 bytes, 4096 is too small and 4096 + 2048
    // = 6144 is returned; 7000 bytes fail both and get 8192 in the next round.
    for (uint32_t size = MinDictionarySize; size < MaxDictionarySize; size <<= 1)
    {
        if (dataSize <= size)
            return size;
        if (dataSize <= size + size / 2)
            return size + size / 2;
    }
    return MaxDictionarySize;
}

Bytes CompressLzmaAlone(const Bytes& data)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 9;
    props.dictSize = DictionarySizeFor(data.size());
    props.lc = 3;
    props.lp = 0;
    props.pb = 2;
    // With no end marker, the size in the header is what tells the decoder where to stop.
    props.writeEndMark = 0;

    // Room for incompressible input: LZMA grows it by a small fraction at most.
    Bytes compressed(data.size() + data.size() / 16 + 4096);
    // This goes in as the buffer's capacity and comes back as the number of bytes written.
    SizeT compressedSize = compressed.size();
    Byte encodedProps[LZMA_PROPS_SIZE];
    SizeT encodedPropsSize = LZMA_PROPS_SIZE;
    const SRes result = LzmaEncode(compressed.data(), &compressedSize, data.data(), data.size(), &props, encodedProps,
                                   &encodedPropsSize, 0, nullptr, &sdkAllocator, &sdkAllocator);
    if (result != SZ_OK)
        throw std::runtime_error("LzmaEncode failed with " + std::to_string(result));
    compressed.resize(compressedSize);

    Bytes stream(encodedProps, encodedProps + encodedPropsSize);
    // The first byte packs (pb * 5 + lp) * 9 + lc, here (2 * 5 + 0) * 9 + 3 = 93 = 0x5D. The
    // dictionary must match exactly too, because the build compares it with DictionarySizeFor to
    // decide whether to compress again.
    if (stream[0] != PackageLzmaProperties || ReadLittleEndian32(&stream[1]) != props.dictSize)
        throw std::runtime_error("the encoder did not keep the package's properties");
    // The 5 property bytes and this 8-byte size make up the 13-byte header.
    AppendLittleEndian64(stream, data.size());
    stream.insert(stream.end(), compressed.begin(), compressed.end());
    return stream;
}

LzmaAloneHeader ReadLzmaAloneHeader(const Bytes& stream)
{
    if (stream.size() < LzmaAloneHeaderSize)
        throw std::runtime_error("stream shorter than the 13-byte header");
    LzmaAloneHeader header;
    header.properties = stream[0];
    header.dictionarySize = ReadLittleEndian32(&stream[1]);
    header.decompressedSize = ReadLittleEndian64(&stream[5]);
    return header;
}

Bytes DecompressLzmaAlone(const Bytes& stream)
{
    const LzmaAloneHeader header = ReadLzmaAloneHeader(stream);
    if (header.decompressedSize == SizeNotGiven)
        throw std::runtime_error("stream without its decompressed size");
    Bytes data(header.decompressedSize);
    SizeT dataSize = data.size();
    SizeT compressedSize = stream.size() - LzmaAloneHeaderSize;
    ELzmaStatus status;
    // The first 5 bytes of the header are already in the form in which the decoder expects its
    // properties.
    const SRes result = LzmaDecode(data.data(), &dataSize, stream.data() + LzmaAloneHeaderSize, &compressedSize,
                                   stream.data(), LZMA_PROPS_SIZE, LZMA_FINISH_END, &status, &sdkAllocator);
    if (result != SZ_OK)
        throw std::runtime_error("LzmaDecode failed with " + std::to_string(result));
    // SZ_OK alone does not prove that the full length was produced, so the count is compared as
    // well.
    if (dataSize != data.size())
        throw std::runtime_error("stream ended after " + std::to_string(dataSize) + " of " +
                                 std::to_string(data.size()) + " bytes");
    return data;
}
