// Big-endian 32-bit words: appended to a buffer, read back from a position that advances.
#include <gtest/gtest.h>

#include <vector>

#include "InstallLib/Word32Codec.h"

// Checks that EncodeWord32 adds four bytes to the end of a buffer and leaves earlier ones alone,
// and that DecodeWord32 reads them back from a position it moves on by four. A read without four
// bytes left must report failure and change nothing.
TEST(Word32Codec, EncodeAppendsTheMostSignificantByteFirst)
{
    std::vector<uint8_t> buffer{0xAA};
    EXPECT_TRUE(EncodeWord32(buffer, 0x0102030B).Succeeded());
    EXPECT_TRUE(EncodeWord32(buffer, 0xFFFFFFFE).Succeeded());
    EXPECT_EQ(buffer, (std::vector<uint8_t>{0xAA, 0x01, 0x02, 0x03, 0x0B, 0xFF, 0xFF, 0xFF, 0xFE}));
}

TEST(Word32Codec, DecodeReadsWordsInTurnUntilTheDataEnds)
{
    // Eleven bytes hold two words and three spare bytes, so the third read must fail.
    const uint8_t data[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x01, 0x02, 0x03};
    size_t position = 0;
    uint32_t value = 0;
    ASSERT_TRUE(DecodeWord32(data, sizeof data, position, value).Succeeded());
    EXPECT_EQ(value, 0x12345678u);
    EXPECT_EQ(position, 4u);
    ASSERT_TRUE(DecodeWord32(data, sizeof data, position, value).Succeeded());
    EXPECT_EQ(value, 0x9ABCDEF0u);
    EXPECT_EQ(position, 8u);

    const Word32CodecResult last = DecodeWord32(data, sizeof data, position, value);
    EXPECT_FALSE(last.Succeeded());
    EXPECT_EQ(last.failure, L"DecodeWord32(): premature end of input data");
    EXPECT_EQ(position, 8u);
    EXPECT_EQ(value, 0x9ABCDEF0u);
}

TEST(Word32Codec, DecodeRefusesFewerThanFourBytes)
{
    const uint8_t data[8] = {};
    const struct
    {
        size_t size;
        size_t position;
    } cases[] = {{0, 0}, {3, 0}, {7, 4}, {8, 5}, {8, 9}};
    for (const auto& c : cases)
    {
        size_t position = c.position;
        // A value that zeroed data cannot produce, so a stray write would show.
        uint32_t value = 77;
        EXPECT_EQ(DecodeWord32(data, c.size, position, value).failure, Word32CodecText::PrematureEnd)
            << c.size << " bytes from " << c.position;
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(value, 77u);
    }
}
