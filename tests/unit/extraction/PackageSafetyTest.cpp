// A package that could write outside its target, or that is damaged, fails before the run can succeed, and
// leaves none of its files: entry names, messages cut off by the end of the data, the integrity record.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/WException.h"
#include "InstallLib/WriteFilesFromLzmaStream.h"
#include "tests/fixtures/lzmaenc/ServedPackage.h"
#include "tests/fixtures/lzmaenc/TestContainer.h"
#include "ExtractionFixture.h"

namespace {

namespace Text = WriteFilesFromLzmaStreamText;

// The description of the InstallError the extraction raised; empty when it succeeded.
std::wstring ExtractionError(const std::function<void(WriteFilesFromLzmaStream&)>& extract)
{
    // This function stands outside the fixture and cannot use its journal.
    RunJournal noJournal = RunJournal::Unrecorded();
    WriteFilesFromLzmaStream operation(noJournal);
    try
    {
        extract(operation);
        // Reached only when the extraction returns; after an error the operation is destroyed
        // uncommitted.
        operation.Commit();
    }
    catch (const InstallError& error)
    {
        // The failed extraction must have cleared its list of created files already, before the
        // destructor has a chance to.
        EXPECT_TRUE(operation.CreatedFiles().empty());
        return std::wstring(error.Description());
    }
    return {};
}

std::wstring Prefix(const std::wstring& text, std::wstring_view prefix)
{
    // A text shorter than the prefix comes back whole, so the comparison fails instead of
    // throwing.
    return text.substr(0, prefix.size());
}

// The 8-byte decompressed size of an LZMA "alone" header.
void SetDeclaredSize(Bytes& stream, uint64_t size)
{
    // The size is little-endian and starts at offset 5, after the properties byte and the four
    // bytes of dictionary size. 300, which is 0x12C, is stored as 2C 01 and six zero bytes.
    for (int i = 0; i < 8; ++i)
        stream[5 + i] = static_cast<BYTE>(size >> (8 * i));
}

uint64_t DeclaredSize(const Bytes& stream)
{
    uint64_t size = 0;
    // Reads from the highest byte down, the reverse of SetDeclaredSize: 01 and then 2C give 0x12C,
    // 300 again.
    for (int i = 7; i >= 0; --i)
        size = (size << 8) | stream[5 + i];
    return size;
}

class PackageSafety : public ExtractionTest
{};

TEST_F(PackageSafety, EntryNamesOutsideTheTargetAreRefused)
{
    for (const char* name : {"..\\escaped", "TermInfo\\..\\..\\escaped", "..", ".", "\\rooted", "\\\\server\\share\\x",
                             "C:escaped", "C:\\escaped", "uninst.exe:stream", "a/../b", "TermInfo\\\\x", "TermInfo\\",
                             "trailing.", "trailing ", "...", "a\\...\\b", "ctrl\x01"})
    {
        SCOPED_TRACE(name);
        // A harmless entry first, so that a refusal has a file to remove; the bad name's group is not requested.
        const Bytes container = TestContainer().Entry("first", "one", 8).Entry(name, "two", 4).Raw();
        const std::wstring error = ExtractionError([&](WriteFilesFromLzmaStream& operation) {
            const Bytes stream = CompressAlone(container);
            operation.ExtractFromMemory(stream.data(), stream.size(), Targets(), 8 | 2);
        });
        // The error is raised although the entry would have been skipped, so names are checked
        // whether or not their group is requested.
        EXPECT_EQ(Prefix(error, Text::UnsafeName), std::wstring(Text::UnsafeName)) << error;
        EXPECT_TRUE(Files().empty());
    }
    // Names that resemble refused ones but stay inside the target: dots within or before a name,
    // and blanks that are not at its end.
    for (const char* name : {"TermInfo\\xterm-16color", "a.b", "..a", "name with spaces.txt"})
    {
        const Bytes stream = CompressAlone(TestContainer().Entry(name, "kept", 8).Raw());
        EXPECT_EQ(ExtractionError([&](WriteFilesFromLzmaStream& operation) {
                      // "TermInfo\xterm-16color" needs the folder. In later rounds it already
                      // exists and the call fails without effect.
                      CreateDirectoryW(dir.Join(L"TermInfo").c_str(), nullptr);
                      operation.ExtractFromMemory(stream.data(), stream.size(), Targets(), 8);
                  }),
                  L"")
            << name;
    }
}

TEST_F(PackageSafety, AMessageCutOffByTheEndOfTheDataIsAnError)
{
    const Bytes whole = TestContainer().Entry("a", "first file", 8).Entry("b", "second file, cut short", 8).Raw();
    // The body of the last message has 22 bytes. Cutting 1 or 10 leaves part of it, 22 leaves none
    // of it, and 24 also takes two bytes of what stands before it.
    for (size_t cut : {whole.size() - 1, whole.size() - 10, whole.size() - 22, whole.size() - 24})
    {
        SCOPED_TRACE(cut);
        const Bytes cutContainer(whole.begin(), whole.begin() + cut);
        // Compressed after the cut, so the LZMA stream is intact and only the container inside it
        // ends too early.
        const Bytes stream = CompressAlone(cutContainer);
        const std::wstring error = ExtractionError([&](WriteFilesFromLzmaStream& operation) {
            // 0x1F without 16 is 15: groups 1 to 8 are requested and installation mode stays off.
            operation.ExtractFromMemory(stream.data(), stream.size(), Targets(), 0x1F & ~16u);
        });
        EXPECT_EQ(error, Text::MessageCutOff);
        // "a" was complete before the cut and must be gone as well.
        EXPECT_TRUE(Files().empty());
    }
}

TEST_F(PackageSafety, ALoweredDeclaredSizeFailsEvenWithAMatchingRecord)
{
    const Bytes container = TestContainer().Entry("a", "first file", 8).Entry("b", "second file", 8).Raw();
    Bytes stream = CompressAlone(container);
    // Four bytes less leave 7 of the 11 bytes of "second file".
    SetDeclaredSize(stream, DeclaredSize(stream) - 4);
    ServedPackage served(stream); // hash and count recomputed for the patched stream
    const std::wstring error =
        ExtractionError([&](WriteFilesFromLzmaStream& operation) { operation.Extract(Targets(), 0x1F & ~16u); });
    EXPECT_EQ(error, Text::MessageCutOff);
    EXPECT_TRUE(Files().empty());
}

// A change made in place to the packed stream, to its integrity record, or to both.
struct Damage
{
    const char* what;
    std::function<void(Bytes& stream, Bytes& record)> apply;
    std::wstring errorPrefix; // empty: any error
};

TEST_F(PackageSafety, ADamagedPackageOrRecordLeavesNoFile)
{
    const Bytes container =
        TestContainer().Entry("a", std::string(5000, 'a'), 8).Entry("b", std::string(5000, 'b'), 8).Raw();
    const Bytes original = CompressAlone(container);
    // record[0] lies in the digest and record[32] in the entry count, which is 2 here: one more
    // makes the error expect 3, one less makes it expect 1. Rows with an empty text accept any
    // error, since damage to the compressed data can show up in more than one way.
    const std::vector<Damage> damages = {
        {"declared size lowered to an entry boundary",
         [&](Bytes& stream, Bytes&) { SetDeclaredSize(stream, (5 + 1) + 5 + (5 + 5000)); },
         std::wstring(Text::DigestMismatch)},
        {"declared size raised", [&](Bytes& stream, Bytes&) { SetDeclaredSize(stream, DeclaredSize(stream) + 1); },
         L""},
        {"header byte", [](Bytes& stream, Bytes&) { stream[1] ^= 0x01; }, std::wstring(Text::DigestMismatch)},
        {"middle byte", [](Bytes& stream, Bytes&) { stream[stream.size() / 2] ^= 0x10; }, L""},
        {"last byte", [](Bytes& stream, Bytes&) { stream.back() ^= 0x01; }, L""},
        {"entry count one too many", [](Bytes&, Bytes& record) { record[32] += 1; },
         std::wstring(Text::EntryCountMismatch) + L"2" + std::wstring(Text::EntryCountExpected) + L"3"},
        {"entry count one too few", [](Bytes&, Bytes& record) { record[32] -= 1; },
         std::wstring(Text::EntryCountMismatch) + L"2" + std::wstring(Text::EntryCountExpected) + L"1"},
        {"digest changed", [](Bytes&, Bytes& record) { record[0] ^= 0x80; }, std::wstring(Text::DigestMismatch)},
        {"record cut short", [](Bytes&, Bytes& record) { record.pop_back(); }, std::wstring(Text::RecordDamaged)},
    };
    for (const Damage& damage : damages)
    {
        SCOPED_TRACE(damage.what);
        Bytes stream = original;
        // Computed from the undamaged stream, so that a change to the stream alone no longer
        // matches its record.
        Bytes record = IntegrityRecordFor(original);
        damage.apply(stream, record);
        // Lives until the end of the round, because Extract is given no stream and works on the
        // package served here.
        ServedPackage served(stream, record);
        const std::wstring error =
            ExtractionError([&](WriteFilesFromLzmaStream& operation) { operation.Extract(Targets(), 0x1F & ~16u); });
        EXPECT_FALSE(error.empty());
        if (!damage.errorPrefix.empty())
        {
            // The whole description has to match, not just its beginning.
            EXPECT_EQ(error, damage.errorPrefix);
        }
        EXPECT_TRUE(Files().empty());
    }
    // Undamaged, the same package is written whole.
    ServedPackage served(original);
    // Shows that the errors above come from the damage and not from the package itself.
    EXPECT_EQ(ExtractionError([&](WriteFilesFromLzmaStream& operation) { operation.Extract(Targets(), 0x1F & ~16u); }),
              L"");
    EXPECT_EQ(Files().size(), 2u);
}

} // namespace
