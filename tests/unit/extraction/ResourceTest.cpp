// Extract reads the package from the executable's resource "BINARY"/130.
#include <gtest/gtest.h>

#include "foundation/WException.h"
#include "InstallLib/WriteFilesFromLzmaStream.h"
#include "testsupport/ImportSeam.h"
#include "tests/fixtures/lzmaenc/ServedPackage.h"
#include "tests/fixtures/lzmaenc/TestContainer.h"
#include "ExtractionFixture.h"

namespace {} // namespace

// The one entry is tagged as group 8 and the mask passed to Extract is also 8, so the entry is
// selected and lands under its own name.
TEST_F(ExtractionTest, ExtractUnpacksTheResourceBinary130)
{
    const Bytes stream = CompressAlone(TestContainer().Entry("a", "from the resource", 8).Raw());
    ServedPackage served(stream);
    WriteFilesFromLzmaStream operation(noJournal);
    operation.Extract(Targets(), 8);
    operation.Commit();
    EXPECT_EQ(Files(), (std::map<std::wstring, std::string>{{L"a", "from the resource"}}));
}

TEST_F(ExtractionTest, MissingResourceNamesFindResourceW)
{
    // The test executable has no package resource.
    WriteFilesFromLzmaStream operation(noJournal);
    // Stays empty if nothing is thrown, so the comparison below then fails too.
    std::wstring error;
    try
    {
        operation.Extract(Targets(), WriteFilesFromLzmaStream::AllGroups);
    }
    catch (const InstallError& e)
    {
        error = e.Description();
    }
    // The prefix stops inside the number, so it accepts 1812, 1813 and 1814, the codes
    // FindResourceW sets for a missing resource section, type or name.
    const std::wstring prefix = L"FindResourceW() failed: Windows error 181";
    EXPECT_EQ(error.substr(0, prefix.size()), prefix) << error;
}
