// The LZMA "alone" layout: properties byte, 32-bit dictionary size, 64-bit decompressed size, compressed data.
#pragma once

#include <cstdint>

#include "ByteIo.h"

struct LzmaAloneHeader
{
    uint8_t properties = 0;
    uint32_t dictionarySize = 0;
    uint64_t decompressedSize = 0;
};

constexpr size_t LzmaAloneHeaderSize = 13;
constexpr uint8_t PackageLzmaProperties = 0x5D; // lc 3, lp 0, pb 2
// The dictionary never exceeds this; the decoder takes the size from the header.
constexpr uint32_t MaxDictionarySize = 32u << 20;

// The smallest dictionary the encoder can write (2^n or 3 * 2^n bytes, at least 4 KiB) that holds dataSize
// bytes, at most MaxDictionarySize: a larger one would only cost the decoder memory.
uint32_t DictionarySizeFor(uint64_t dataSize);

// Compresses with the package's settings and the dictionary for the data's size; the header carries the
// true size, the data no end marker.
Bytes CompressLzmaAlone(const Bytes& data);

LzmaAloneHeader ReadLzmaAloneHeader(const Bytes& stream);

// Decodes a stream whose header gives the size; refuses the size-unknown form.
Bytes DecompressLzmaAlone(const Bytes& stream);
