// Looking options up, marking them used, and reporting what nothing used.
#include <gtest/gtest.h>
#include <string>
#include "installer/CmdLine.h"

namespace {
// Uses the installer's flags, so slash options and doubled quotes work here too.
CmdLine Parse(const wchar_t* text)
{
    return CmdLine(text, CmdLine::InstallerFlags);
}

// Turns the exception into its text so that a test can compare it; an empty result means nothing
// was thrown. The check leaves the used marks alone, so a test can call this again after further
// lookups.
std::wstring UnusedMessage(const CmdLine& cmdLine)
{
    try
    {
        cmdLine.CheckAllUsed();
    }
    catch (const CmdLine::Err& e)
    {
        return std::wstring(e.Description());
    }
    return L"";
}

// A lone quote after the program path is dropped while cutting, so it does not count as an
// argument. A line with nothing but `-force` does count, because its only entry is an option and
// not a program path.
TEST(CmdLineHasNoArguments, OnlyTheProgramPath)
{
    EXPECT_TRUE(Parse(L"").HasNoArguments());
    EXPECT_TRUE(Parse(L"\"C:\\x y\\inst.exe\"").HasNoArguments());
    EXPECT_TRUE(Parse(L"inst.exe \"").HasNoArguments());
    EXPECT_FALSE(Parse(L"inst.exe extra").HasNoArguments());
    EXPECT_FALSE(Parse(L"inst.exe -force").HasNoArguments());
    EXPECT_FALSE(Parse(L"-force").HasNoArguments());
}

TEST(CmdLineIsSet, OnlyOptionsWithoutValue)
{
    CmdLine cmdLine = Parse(L"i -Force -site=Lab -help -keep");
    EXPECT_TRUE(cmdLine.IsSet(L"force"));
    EXPECT_TRUE(cmdLine.IsSet(L"HELP"));
    EXPECT_FALSE(cmdLine.IsSet(L"site"));
    EXPECT_FALSE(cmdLine.IsSet(L"missing"));
    // With false as second argument the option is found but not marked, which is why -keep still
    // appears in the message below.
    EXPECT_TRUE(cmdLine.IsSet(L"keep", false));
    EXPECT_EQ(UnusedMessage(cmdLine), L"Unexpected command parameter: -keep.\n"
                                      L"Unexpected command parameter: -site=Lab.");
}

// A failed lookup must leave the caller's string as it was, while `-empty=` succeeds and
// overwrites it with an empty one. The failed lookup of flag does not mark it either, so it is
// reported at the end.
TEST(CmdLineGetValue, OnlyOptionsWithValue)
{
    CmdLine cmdLine = Parse(L"i -SITE=Lab -empty= -flag");
    std::wstring value = L"unchanged";
    EXPECT_FALSE(cmdLine.GetValue(L"flag", value));
    EXPECT_EQ(value, L"unchanged");
    EXPECT_FALSE(cmdLine.GetValue(L"missing", value));
    EXPECT_EQ(value, L"unchanged");
    EXPECT_TRUE(cmdLine.GetValue(L"site", value));
    EXPECT_EQ(value, L"Lab");
    EXPECT_TRUE(cmdLine.GetValue(L"Empty", value));
    EXPECT_EQ(value, L"");
    EXPECT_EQ(UnusedMessage(cmdLine), L"Unexpected command parameter: -flag.");
}

TEST(CmdLineCheckAllUsed, NothingToReport)
{
    EXPECT_EQ(UnusedMessage(Parse(L"\"C:\\x\\inst.exe\"")), L"");
    CmdLine cmdLine = Parse(L"inst.exe -a -b=1");
    std::wstring value;
    cmdLine.IsSet(L"a");
    cmdLine.GetValue(L"B", value);
    EXPECT_EQ(UnusedMessage(cmdLine), L"");
}

// Parameters keep their order on the command line; options are sorted. -_u comes before -alpha
// because the underscore sorts below lower-case letters but above upper-case ones, so the names
// have to be compared in lower case. An option given with a slash is reported with a dash.
TEST(CmdLineCheckAllUsed, ParametersFirstThenOptionsInCaseInsensitiveNameOrder)
{
    const CmdLine cmdLine = Parse(L"inst.exe -Zeta extra -force=1 /alpha=x \"two words\" -B -_u");
    EXPECT_EQ(UnusedMessage(cmdLine), L"Unexpected command option: extra.\n"
                                      L"Unexpected command option: two words.\n"
                                      L"Unexpected command parameter: -_u.\n"
                                      L"Unexpected command parameter: -alpha=x.\n"
                                      L"Unexpected command parameter: -B.\n"
                                      L"Unexpected command parameter: -force=1.\n"
                                      L"Unexpected command parameter: -Zeta.");
}

// Both spellings share one entry and the last one had no value, so the message shows -x without =1
// and IsSet finds it.
TEST(CmdLineCheckAllUsed, UsedParametersAreNotListed)
{
    CmdLine cmdLine = Parse(L"inst.exe -x=1 -x");
    EXPECT_EQ(UnusedMessage(cmdLine), L"Unexpected command parameter: -x.");
    EXPECT_TRUE(cmdLine.IsSet(L"x"));
    EXPECT_EQ(UnusedMessage(cmdLine), L"");
}

TEST(CmdLineErr, IsAWStrExceptionWithItsMessage)
{
    try
    {
        Parse(L"i extra").CheckAllUsed();
        // Reached only if CheckAllUsed returns normally, which would otherwise let the test pass
        // unnoticed.
        FAIL() << "no exception";
    }
    catch (const WStrException& e)
    {
        EXPECT_EQ(e.Description(), L"Unexpected command option: extra.");
        EXPECT_STREQ(e.what(), "Unexpected command option: extra.");
    }
}
} // namespace
