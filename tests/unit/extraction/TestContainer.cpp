/*
 * Builds package containers byte by byte and packs them into LZMA streams for the extraction
 * tests. The message functions all append to one buffer and return the container, so the order of
 * chained calls is the order of messages in the package. CompressAlone takes the finished bytes
 * and puts the stream header in front of the encoder's output.
 */
#include "TestContainer.h"

#include <LzmaEnc.h>

#include <cstdlib>
#include <stdexcept>

namespace {
void* Alloc(void*, size_t size) { return std::malloc(size); }
void Free(void*, void* address) { std::free(address); }
ISzAlloc allocator = {Alloc, Free};
}  // namespace

TestContainer& TestContainer::MessageHeaderOnly(BYTE type, uint32_t length)
{
    bytes_.push_back(type);
    // Highest byte first: a length of 0x203 is stored as 00 00 02 03.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes_.push_back(static_cast<BYTE>(length >> shift));
    return *this;
}

TestContainer& TestContainer::Message(BYTE type, std::string_view body)
{
    MessageHeaderOnly(type, static_cast<uint32_t>(body.size()));
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    return *this;
}

TestContainer& TestContainer::Group(DWORD group)
{
    // Group 16 has no tag message and is refused here; Entry expresses it by leaving the tag out.
    switch (group) {
    case 1: return Message(2, {});
    case 2: return Message(3, {});
    case 4: return Message(4, {});
    case 8: return Message(5, {});
    }
    throw std::invalid_argument("group");
}

TestContainer& TestContainer::Entry(std::string_view name, std::string_view content, DWORD group, int platform)
{
    Name(name);
    // Negative means no platform message, so 0 can still be written as a platform.
    if (platform >= 0)
        Platform(static_cast<BYTE>(platform));
    if (group != 16)
        Group(group);
    return Data(content);
}

Bytes CompressAlone(const Bytes& data, uint32_t dictionarySize)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.dictSize = dictionarySize;
    props.writeEndMark = 0;
    // Data that does not compress grows a little, so the buffer gets an eighth more plus 1024
    // bytes: 676024 for 600000.
    Bytes compressed(data.size() + data.size() / 8 + 1024);
    // Holds the buffer's capacity going in and the number of bytes used coming out.
    SizeT compressedSize = compressed.size();
    Byte encodedProps[LZMA_PROPS_SIZE];
    SizeT propsSize = LZMA_PROPS_SIZE;
    if (LzmaEncode(compressed.data(), &compressedSize, data.data(), data.size(), &props, encodedProps, &propsSize, 0,
                   nullptr, &allocator, &allocator) != SZ_OK)
        throw std::runtime_error("LzmaEncode failed");
    Bytes stream(encodedProps, encodedProps + propsSize);
    const uint64_t size = data.size();
    for (int i = 0; i < 8; ++i)
        stream.push_back(static_cast<BYTE>(size >> (8 * i)));
    stream.insert(stream.end(), compressed.begin(), compressed.begin() + compressedSize);
    return stream;
}
