// The LZMA stream around the container: its header, decoding errors, and the early stop.
#include <gtest/gtest.h>

#include <random>

#include "foundation/WException.h"
#include "core/InstallerState.h"
#include "InstallLib/WriteFilesFromLzmaStream.h"
#include "tests/fixtures/lzmaenc/TestContainer.h"
#include "ExtractionFixture.h"

namespace {

// Turns one extraction into a string that tests can compare: empty for success, otherwise the
// description of the exception. The operation is committed on both paths, so a test that finds no
// files after an error has seen them removed in spite of the commit.
std::wstring ExtractError(const Bytes& stream, const InstallTargets& targets, DWORD groups)
{
    RunJournal noJournal = RunJournal::Unrecorded();
    WriteFilesFromLzmaStream operation(noJournal);
    try
    {
        operation.ExtractFromMemory(stream.data(), stream.size(), targets, groups);
    }
    catch (const WException& e)
    {
        operation.Commit();
        return std::wstring(e.Description());
    }
    operation.Commit();
    return {};
}

// Builds the 13 bytes in front of LZMA data: the properties byte, the dictionary size 0x00010000
// (65536) in little-endian order, and the unpacked size in 8 little-endian bytes. A size of 10
// gives 0A followed by seven zeros.
Bytes Header(BYTE properties, uint64_t size)
{
    Bytes header{properties, 0x00, 0x00, 0x01, 0x00};
    for (int i = 0; i < 8; ++i)
        header.push_back(static_cast<BYTE>(size >> (8 * i)));
    return header;
}

// A fixed seed gives the same bytes in every run, because the standard fixes the output of
// mt19937. Only the low byte of each number is kept.
std::string Noise(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// A small first entry of group 1, then an incompressible entry of several decoder chunks.
TestContainer UninstallerFirst()
{
    // Noise hardly shrinks, so nearly the whole stream belongs to big.bin. A cut at half or two
    // thirds of the stream therefore falls inside big.bin, well after uninst.exe.
    return TestContainer().Entry("uninst.exe", "uninstaller", 1).Entry("big.bin", Noise(600000, 7));
}

// Works on a copy, so the caller can go on using the full stream. keep must not exceed the
// stream's size, or resize would append zeros instead of cutting.
Bytes Truncated(Bytes stream, size_t keep)
{
    stream.resize(keep);
    return stream;
}

} // namespace

TEST_F(ExtractionTest, ThirteenByteStreamOfSizeZeroWritesNothing)
{
    // The mask 0x1F is 1 + 2 + 4 + 8 + 16, which asks for all the groups a test container can
    // hold.
    EXPECT_EQ(ExtractError(Header(0x5D, 0), Targets(), 0x1F), L"");
    EXPECT_TRUE(Files().empty());
}

TEST_F(ExtractionTest, HeaderErrors)
{
    // Each case breaks one header rule: 12 bytes is one short of a full header, 225 is the first
    // properties byte out of range, and a size of all one bits is how the format says that the
    // size is unknown.
    struct
    {
        const char* name;
        Bytes stream;
        std::wstring error;
    } cases[] = {
        {"12 bytes", Bytes(12, 0), L"WriteFilesFromLzmaStream: insufficient stream length"},
        {"properties 225", Header(225, 10), L"LzmaDecodeProperties() failed: incorrect stream properties"},
        {"size not given", Header(0x5D, ~uint64_t(0)), L"WriteFilesFromLzmaStream: end-of-stream marker not supported"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtractError(c.stream, Targets(), 0x1F), c.error);
    }
}

TEST_F(ExtractionTest, PropertiesUpTo224AreAccepted)
{
    const Bytes stream = CompressAlone(TestContainer().Entry("a", "x").Raw());
    // The properties byte is (pb * 5 + lp) * 9 + lc, at most (4 * 5 + 4) * 9 + 8 = 224. The size
    // of zero lets the header stand alone, with no data encoded for these properties.
    Bytes highest = Header(224, 0);
    EXPECT_EQ(ExtractError(highest, Targets(), 0x1F), L"");
    EXPECT_EQ(ExtractError(stream, Targets(), 0x1F), L"");
    EXPECT_EQ(Files(), (std::map<std::wstring, std::string>{{L"a", "x"}}));
}

TEST_F(ExtractionTest, TruncatedStreamFailsAndRemovesEveryFileItWrote)
{
    const Bytes stream = CompressAlone(UninstallerFirst().Raw());
    // Error 6 is the LZMA SDK's SZ_ERROR_INPUT_EOF. By the cut uninst.exe is already complete, and
    // it has to disappear along with the partial big.bin.
    EXPECT_EQ(ExtractError(Truncated(stream, stream.size() * 2 / 3), Targets(), 0x1F), L"LzmaDecode() failed: error 6");
    EXPECT_TRUE(Files().empty());
}

TEST_F(ExtractionTest, CorruptedStreamFailsAndRemovesEveryFileItWrote)
{
    Bytes stream = CompressAlone(UninstallerFirst().Raw());
    // The length stays the same, so the decoder meets invalid data (SZ_ERROR_DATA, 1) and not the
    // end of its input (6).
    for (size_t i = stream.size() / 2; i < stream.size(); ++i)
        stream[i] = 0xFF;
    const std::wstring error = ExtractError(stream, Targets(), 0x1F);
    EXPECT_EQ(error, L"LzmaDecode() failed: error 1");
    EXPECT_TRUE(Files().empty());
}

TEST_F(ExtractionTest, FilesAreRemovedBeforeTheErrorLeavesExtract)
{
    const Bytes stream = CompressAlone(UninstallerFirst().Raw());
    const Bytes truncated = Truncated(stream, stream.size() / 2);
    // Neither committed nor destroyed before the checks below, so the removal can only have
    // happened inside ExtractFromMemory.
    WriteFilesFromLzmaStream operation(noJournal);
    EXPECT_THROW(operation.ExtractFromMemory(truncated.data(), truncated.size(), Targets(), 0x1F), InstallError);
    EXPECT_TRUE(operation.CreatedFiles().empty());
    EXPECT_TRUE(Files().empty());
}

TEST_F(ExtractionTest, RemovalOnErrorIgnoresNoRollback)
{
    InstallerState().noRollback = true;
    const Bytes stream = CompressAlone(UninstallerFirst().Raw());
    // Any error will do here, since only the removal matters.
    EXPECT_NE(ExtractError(Truncated(stream, stream.size() / 2), Targets(), 0x1F), L"");
    EXPECT_TRUE(Files().empty());
}

TEST_F(ExtractionTest, GroupOneAloneStopsDecodingAfterItsEntry)
{
    // The damage lies behind the first entry: only a decoder that stops early succeeds.
    const Bytes stream = CompressAlone(UninstallerFirst().Raw());
    const Bytes truncated = Truncated(stream, stream.size() / 2);
    EXPECT_EQ(ExtractError(truncated, Targets(), 1), L"");
    EXPECT_EQ(Files(), (std::map<std::wstring, std::string>{{L"uninst.exe", "uninstaller"}}));
}

TEST_F(ExtractionTest, RequestedGroupsMissingFromThePackageDecodeToTheEnd)
{
    const Bytes stream = CompressAlone(UninstallerFirst().Raw());
    const Bytes truncated = Truncated(stream, stream.size() / 2);
    // No entry has group 2, but that is known only at the end of the stream. The decoder has to go
    // on past uninst.exe, reaches the cut, and the finished file is removed as well.
    EXPECT_EQ(ExtractError(truncated, Targets(), 1 | 2), L"LzmaDecode() failed: error 6");
    EXPECT_TRUE(Files().empty());
}

TEST_F(ExtractionTest, FixedPathsTakeTheEntriesOfGroupsOneTwoAndFour)
{
    testsupport::TempDir elsewhere;
    // After the directory come the fixed paths for groups 1, 2 and 4, in that order. They replace
    // the entry names, while groups 8 and 16 keep theirs and go below the directory.
    const InstallTargets targets{dir.Path(), elsewhere.Join(L"one.exe"), elsewhere.Join(L"two.dll"),
                                 elsewhere.Join(L"four.dll")};
    const Bytes stream = CompressAlone(TestContainer()
                                           .Entry("g1", "1", 1)
                                           .Entry("g2", "2", 2)
                                           .Entry("g4", "4", 4)
                                           .Entry("g8", "8", 8)
                                           .Entry("g16", "16")
                                           .Raw());
    EXPECT_EQ(ExtractError(stream, targets, 0x1F), L"");
    EXPECT_EQ(Files(), (std::map<std::wstring, std::string>{{L"g8", "8"}, {L"g16", "16"}}));
    EXPECT_EQ(FilesBelow(elsewhere.Path()),
              (std::map<std::wstring, std::string>{{L"one.exe", "1"}, {L"two.dll", "2"}, {L"four.dll", "4"}}));
    // A fixed path needs no name.
    const Bytes unnamed = CompressAlone(TestContainer().Group(1).Data("no name").Raw());
    testsupport::TempDir third;
    // The paths for groups 2 and 4 may stay empty because the mask asks for group 1 alone.
    EXPECT_EQ(ExtractError(unnamed, InstallTargets{third.Path(), third.Join(L"fixed"), {}, {}}, 1), L"");
    EXPECT_EQ(FilesBelow(third.Path()), (std::map<std::wstring, std::string>{{L"fixed", "no name"}}));
}
