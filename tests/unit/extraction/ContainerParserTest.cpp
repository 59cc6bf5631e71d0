// The container parser fed directly, in pieces of every size and position.
#include <gtest/gtest.h>

#include "InstallLib/WriteFilesFromLzmaStream.h"
#include "tests/fixtures/lzmaenc/TestContainer.h"
#include "ExtractionFixture.h"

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
    RunJournal noJournal = RunJournal::Unrecorded();
    {
        WriteFilesFromLzmaStream operation(noJournal);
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

// The entry kept in memory is the one written to the target folder under that name, whole and only once; an
// entry of another platform with the same name is not written and not kept.
TEST_F(ExtractionTest, AKeptEntryHoldsTheBytesWrittenForIt)
{
    TestContainer container;
    container.Name("TnLsa.dll").Group(8).Platform(0).Data("other platform");
    container.Name("TnLsa.dll").Group(8).Data("MZ").Data("-unpacked");
    container.Name("sub\\tnlsa.dll").Group(8).Data("elsewhere");
    container.Name("after").Group(1).Data("next entry");
    const Bytes raw = container.Raw();
    for (size_t split : {size_t(1), raw.size() / 2, raw.size() - 1})
    {
        SCOPED_TRACE("split at " + std::to_string(split));
        testsupport::TempDir dir;
        CreateDirectoryW(dir.Join(L"sub").c_str(), nullptr);
        WriteFilesFromLzmaStream operation(noJournal);
        operation.KeepEntry(L"tnlsa.DLL");
        operation.BeginContainer(InstallTargets{dir.Path(), {}, {}, {}}, Groups1To8);
        operation.ProcessOutBytes(raw.data(), split);
        operation.ProcessOutBytes(raw.data() + split, raw.size() - split);
        operation.EndContainer();
        const std::string kept(operation.KeptEntry().begin(), operation.KeptEntry().end());
        EXPECT_EQ(kept, "MZ-unpacked");
        operation.Commit();
    }
}
