// The container parser fed directly, in pieces of every size and position.
#include <gtest/gtest.h>

#include "ExtractionFixture.h"
#include "InstallLib/WriteFilesFromLzmaStream.h"
#include "tests/fixtures/lzmaenc/TestContainer.h"

namespace {

constexpr DWORD Groups1To8 = 0x0F;

// Entries of groups 1 to 8 only, so that nothing of installation mode takes part.
TestContainer MixedContainer()
{
    TestContainer container;
    container.Name("first.bin").Platform(3).Group(1).Data("alpha").Data("-beta");
    container.Name("caf\xC3\xA9.txt").Message(100, "").Group(4).Data("").Data("gamma");
    container.Name("skipped").Group(8).Platform(0).Data("never written");
    container.Name("last").Group(2).Data(std::string(300, 'z'));
    return container;
}

const std::map<std::wstring, std::string> MixedFiles = {
    {L"first.bin", "alpha-beta"},
    {L"caf\u00E9.txt", "gamma"},
    {L"last", std::string(300, 'z')},
};

// Feeds the container split at the given positions (ascending).
std::map<std::wstring, std::string> ParseInPieces(const Bytes& container, const std::vector<size_t>& splits)
{
    testsupport::TempDir dir;
    {
        WriteFilesFromLzmaStream operation;
        operation.BeginContainer(InstallTargets{dir.Path(), {}, {}, {}}, Groups1To8);
        size_t start = 0;
        for (size_t split : splits)
        {
            operation.ProcessOutBytes(container.data() + start, split - start);
            start = split;
        }
        operation.ProcessOutBytes(container.data() + start, container.size() - start);
        operation.EndContainer();
        operation.Commit();
    }
    return FilesBelow(dir.Path());
}

} // namespace

TEST_F(ExtractionTest, WholeContainerGivesItsEntries)
{
    EXPECT_EQ(ParseInPieces(MixedContainer().Raw(), {}), MixedFiles);
}

TEST_F(ExtractionTest, EverySplitIntoTwoPiecesParsesAsWhole)
{
    const Bytes container = MixedContainer().Raw();
    for (size_t split = 1; split < container.size(); ++split)
    {
        SCOPED_TRACE("split at " + std::to_string(split));
        ASSERT_EQ(ParseInPieces(container, {split}), MixedFiles);
    }
}

TEST_F(ExtractionTest, OneByteAtATimeParsesAsWhole)
{
    const Bytes container = MixedContainer().Raw();
    std::vector<size_t> splits;
    for (size_t split = 1; split < container.size(); ++split)
        splits.push_back(split);
    EXPECT_EQ(ParseInPieces(container, splits), MixedFiles);
}
