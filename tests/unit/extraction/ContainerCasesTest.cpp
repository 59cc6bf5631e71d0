// Containers of every kind of message, compressed and extracted: the files written or the error raised.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/WException.h"
#include "core/InstallerState.h"
#include "core/SilentExit.h"
#include "InstallLib/WriteFilesFromLzmaStream.h"
#include "tests/fixtures/lzmaenc/TestContainer.h"
#include "ExtractionFixture.h"

namespace {

using Files = std::map<std::wstring, std::string>;

// One row of the table. The container and the expected files are functions, so they are built when
// the row runs, and the expectation can depend on the machine.
struct ContainerCase
{
    const char* name;
    std::function<TestContainer()> container;
    // Bit mask of the requested groups; 0x1F asks for 1, 2, 4, 8 and 16 together.
    DWORD groups;
    std::wstring error; // empty: the extraction succeeds
    std::function<Files()> files;
};

std::wstring TypeError(int type)
{
    return L"WriteFilesFromLzmaStream::ProcessHeader() - unsupported header message type " + std::to_wstring(type);
}

// Needs a count of at least 1, because index 0 is written. Bytes_(4096, 3, 'x') gives the byte 3
// followed by 4095 times x.
std::string Bytes_(size_t count, char first, char rest)
{
    std::string body(count, rest);
    body[0] = first;
    return body;
}

// The table is built on the first call and kept, so the returned reference stays valid.
const std::vector<ContainerCase>& Cases()
{
    static const std::vector<ContainerCase> cases = {
        {"first message is data", [] { return TestContainer().Data("x"); }, 0x1F,
         L"WriteFilesFromLzmaStream::ProcessData() - file to write has no name", [] { return Files{}; }},
        {"header body of 4096 bytes",
         [] { return TestContainer().Name("a").Message(100, Bytes_(4096, 3, 'x')).Data("A"); }, 0x1F, L"",
         [] {
             // 4096 is exactly the maximum that the error of the next case names, and the entry is
             // still written.
             return Files{{L"a", "A"}};
         }},
        {"header body of 4097 bytes",
         [] { return TestContainer().Entry("earlier", "1").Name("a").Message(100, Bytes_(4097, 3, 'x')).Data("A"); },
         0x1F, L"WriteFilesFromLzmaStream::ProcessOutBytes(): unsupported header message size 4097, maximum: 4096",
         [] { return Files{}; }},
        {"type 0", [] { return TestContainer().Entry("earlier", "1").Message(0, "x"); }, 0x1F, TypeError(0),
         [] { return Files{}; }},
        {"type 6", [] { return TestContainer().Entry("earlier", "1").Message(6, "x"); }, 0x1F, TypeError(6),
         [] { return Files{}; }},
        {"type 255", [] { return TestContainer().Entry("earlier", "1").Message(255, "x"); }, 0x1F, TypeError(255),
         [] { return Files{}; }},
        {"two data messages in a row", [] { return TestContainer().Name("a").Data("12").Data("34"); }, 0x1F, L"",
         [] {
             // Data messages that follow each other append to the same file.
             return Files{{L"a", "1234"}};
         }},
        {"a name between data messages starts an entry",
         [] { return TestContainer().Name("a").Data("1").Name("b").Data("2"); }, 0x1F, L"",
         [] {
             return Files{{L"a", "1"}, {L"b", "2"}};
         }},
        {"an entry without a name reuses the previous one",
         // Group 1 is missing, so decoding does not stop after the first entry.
         [] { return TestContainer().Entry("a", "old", 8).Group(8).Data("new"); }, 1 | 8, L"",
         [] {
             // The group message between the two data messages begins a new entry that keeps the
             // name "a". Its file is written afresh, giving "new" and not "oldnew".
             return Files{{L"a", "new"}};
         }},
        {"platform bytes",
         [] {
             return TestContainer()
                 .Entry("p0", "0", 16, 0)
                 .Entry("p1", "1", 16, 1)
                 .Entry("p2", "2", 16, 2)
                 .Entry("p3", "3", 16, 3)
                 .Entry("none", "n");
         },
         0x1F, L"",
         [] {
             // Platform 3 and the entry without a platform argument are expected on both kinds of
             // machine, platform 0 on neither.
             Files files{{L"p3", "3"}, {L"none", "n"}};
             if (MachineIs64Bit())
                 files[L"p2"] = "2";
             else
                 files[L"p1"] = "1";
             return files;
         }},
        {"the platform of a new entry is both again",
         [] { return TestContainer().Entry("a", "x", 16, 0).Name("b").Data("y"); }, 0x1F, L"",
         [] {
             // If platform 0 carried over from "a", "b" would be skipped too.
             return Files{{L"b", "y"}};
         }},
        {"groups not requested are skipped",
         [] {
             return TestContainer()
                 .Entry("g1", "1", 1)
                 .Entry("g2", "2", 2)
                 .Entry("g4", "4", 4)
                 .Entry("g8", "8", 8)
                 .Entry("g16", "16");
         },
         2 | 8, L"",
         [] {
             // The mask 2 | 8 is 10, which shares no bit with 1, 4 or 16.
             return Files{{L"g2", "2"}, {L"g8", "8"}};
         }},
        {"the last group tag counts",
         [] { return TestContainer().Name("a").Group(1).Group(8).Data("x").Entry("b", "y", 1); }, 8, L"",
         [] {
             // "a" is tagged 1 and then 8. If the first tag counted, the mask 8 would skip it just
             // as it skips "b".
             return Files{{L"a", "x"}};
         }},
        {"the group of a new entry is 16 again", [] { return TestContainer().Entry("a", "x", 8).Name("b").Data("y"); },
         16, L"",
         [] {
             // If group 8 carried over from "a", the mask 16 would leave out "b" as well.
             return Files{{L"b", "y"}};
         }},
        {"an empty data message inside the stream creates an empty file",
         [] { return TestContainer().Name("b").Data("").Entry("c", "y"); }, 0x1F, L"",
         [] {
             // The message that follows completes the empty one, so "b" exists with no bytes.
             return Files{{L"b", ""}, {L"c", "y"}};
         }},
        {"an empty data message at the very end is never completed",
         [] { return TestContainer().Entry("a", "x").Name("b").Data(""); }, 0x1F, L"",
         [] {
             // With nothing after it, the empty message creates no file and raises no error
             // either.
             return Files{{L"a", "x"}};
         }},
        {"an empty header message at the very end has no effect",
         [] { return TestContainer().Entry("a", "x").Message(255, ""); }, 0x1F, L"",
         [] {
             // Type 255 raises an error when it has a body, as in the case above; empty and last,
             // it is never acted on.
             return Files{{L"a", "x"}};
         }},
        {"names are UTF-8 with backslashes for subfolders",
         [] { return TestContainer().Entry("sub\\caf\xC3\xA9", "x"); }, 0x1F, L"",
         [] {
             return Files{{L"sub\\caf\u00E9", "x"}};
         }},
    };
    return cases;
}

} // namespace

TEST_F(ExtractionTest, ContainerCases)
{
    for (const ContainerCase& c : Cases())
    {
        SCOPED_TRACE(c.name);
        // A folder of its own for each case keeps the files of one case out of the comparison of
        // the next.
        testsupport::TempDir target;
        // The case with a subfolder in its name needs this folder. Left empty in the other cases,
        // it does not show up among the files.
        CreateDirectoryW(target.Join(L"sub").c_str(), nullptr);
        // The state is shared and SetUp resets it once per test, not once per case, while
        // extractions with group 16 append to this text.
        InstallerState().uninstallCommands.clear();
        const Bytes stream = CompressAlone(c.container().Raw());
        std::wstring error;
        {
            WriteFilesFromLzmaStream operation(noJournal);
            try
            {
                operation.ExtractFromMemory(stream.data(), stream.size(), InstallTargets{target.Path(), {}, {}, {}},
                                            c.groups);
            }
            catch (const WException& e)
            {
                error = e.Description();
            }
            EXPECT_EQ(error, c.error);
            // Compared while the operation still exists: in the failing cases the extraction
            // itself must have removed "earlier", not the destructor.
            EXPECT_EQ(FilesBelow(target.Path()), c.files());
            // Without this the destructor would roll back the files and print a line for each.
            operation.Commit();
        }
    }
}
