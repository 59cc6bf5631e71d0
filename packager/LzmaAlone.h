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
constexpr uint32_t PackageDictionarySize = 32u << 20;

// Compresses with the package's settings; the header carries the true size, the data no end marker.
Bytes CompressLzmaAlone(const Bytes& data);

LzmaAloneHeader ReadLzmaAloneHeader(const Bytes& stream);

// Decodes a stream whose header gives the size; refuses the size-unknown form.
Bytes DecompressLzmaAlone(const Bytes& stream);
