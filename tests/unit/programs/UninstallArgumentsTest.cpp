// The uninstaller's own command line: the key name, the installer's additions and the copy's switches.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "programs/common/ProgramSwitch.h"
#include "programs/uninst/UninstallArguments.h"

namespace {

// Puts the program's name in front, as in a real argv, so the cases list only what follows it. The
// vector is taken by value, so the insertion leaves the caller's list alone. Each element is one
// argument already split, without the quotes of a command line.
UninstallArguments Parse(std::vector<const wchar_t*> arguments)
{
    arguments.insert(arguments.begin(), L"uninst.exe");
    return ParseUninstallArguments(static_cast<int>(arguments.size()), arguments.data());
}

} // namespace

TEST(UninstallArguments, TakesTheInstallersAdditions)
{
    // Handle values are hexadecimal without a prefix, in either letter case: 1F4 is 0x1F4 (500)
    // and a0 is 0xA0 (160).
    const UninstallArguments a =
        Parse({L"Tandrel SSH Server", L"-unat", L"-result=1F4", L"-done=a0", L"-reinstall", L"-skipUnregSvc"});
    EXPECT_EQ(a.keyName, L"Tandrel SSH Server");
    EXPECT_TRUE(a.unattended);
    EXPECT_TRUE(a.reinstall);
    EXPECT_TRUE(a.skipUnregSvc);
    EXPECT_EQ(a.resultMapping, reinterpret_cast<HANDLE>(0x1F4));
    EXPECT_EQ(a.doneEvent, reinterpret_cast<HANDLE>(0xA0));
    EXPECT_TRUE(a.HasResultChannel());
    EXPECT_FALSE(a.IsCopy());
}

TEST(UninstallArguments, TheKeyNameAloneIsInteractive)
{
    const UninstallArguments a = Parse({L"Tandrel SSH Server - lab"});
    EXPECT_FALSE(a.unattended);
    EXPECT_FALSE(a.HasResultChannel());
}

TEST(UninstallArguments, TheCopyGetsTheSameRunAndTheFirstProcess)
{
    // No -unat is given here, yet the copy's line below contains it: a run with a result channel
    // is handed on as unattended.
    UninstallArguments first = Parse({L"Site", L"-result=10", L"-done=14", L"-reinstall"});
    const std::wstring copyArguments =
        CopyArguments(first, reinterpret_cast<HANDLE>(0x2C), L"C:\\Program Files\\Site\\uninst.exe");
    // The quotes enclose the whole switch, name included, so that the spaces in the path do not
    // split it into several arguments.
    EXPECT_EQ(
        copyArguments,
        L"\"Site\" -unat -result=10 -done=14 -reinstall -waitFor=2C \"-mainFile=C:\\Program Files\\Site\\uninst.exe\"");
    // The same line as the copy sees it after splitting, typed out by hand: a change to the text
    // CopyArguments writes has to be made here as well.
    const UninstallArguments copy = Parse({L"Site", L"-unat", L"-result=10", L"-done=14", L"-reinstall", L"-waitFor=2C",
                                           L"-mainFile=C:\\Program Files\\Site\\uninst.exe"});
    EXPECT_TRUE(copy.IsCopy());
    EXPECT_EQ(copy.mainProcess, reinterpret_cast<HANDLE>(0x2C));
    EXPECT_EQ(copy.mainFile, L"C:\\Program Files\\Site\\uninst.exe");
}

TEST(UninstallArguments, BadOrMissingArgumentsAreUsageErrors)
{
    // The key name must be there, not empty and given once. -result and -done are valid only as a
    // pair, each with a hexadecimal value that is not zero and fits a handle: 123456789ABCDEF01
    // has 17 digits, or 68 bits, more than a 64-bit handle holds. -unat takes no value.
    const std::vector<std::vector<const wchar_t*>> cases = {
        {},
        {L"-unat"},
        {L"Site", L"Other"},
        {L"Site", L"-result=12"},
        {L"Site", L"-done=12"},
        {L"Site", L"-result=xyz", L"-done=12"},
        {L"Site", L"-result=", L"-done=12"},
        {L"Site", L"-result=0", L"-done=12"},
        {L"Site", L"-result=123456789ABCDEF01", L"-done=12"},
        {L"Site", L"-unat=yes"},
        {L"Site", L"-uninstall"},
        {L""},
    };
    for (const auto& arguments : cases)
        EXPECT_THROW(Parse(arguments), UninstallUsageError) << arguments.size();
}

// A caller naming a result channel anywhere, even after a switch this version does not know, reads the
// protocol's codes: an installer waiting on bit 0 would wait for ever.
TEST(UninstallArguments, AResultChannelIsNamedAnywhereOnTheLine)
{
    // Looser than the parser on purpose of the answer: "/DONE=zz" and "-result=" count although
    // their values are unusable, since only the name matters. That name must match whole, so
    // -resultx does not count, and it needs its leading dash or slash.
    const std::vector<std::pair<std::vector<const wchar_t*>, bool>> cases = {
        {{L"Site", L"-unat", L"-result=10", L"-done=14"}, true},
        {{L"Site", L"-unknown", L"-result=10"}, true},
        {{L"Site", L"-bogus", L"/DONE=zz"}, true},
        {{L"-result="}, true},
        {{L"Site", L"-unat"}, false},
        {{L"Site", L"-unat", L"-resultx=1"}, false},
        {{L"result=1", L"done"}, false},
        {{}, false},
    };
    for (const auto& [arguments, named] : cases)
    {
        std::vector<const wchar_t*> argv = arguments;
        argv.insert(argv.begin(), L"uninst.exe");
        EXPECT_EQ(NamesResultChannel(static_cast<int>(argv.size()), argv.data()), named) << argv.size();
    }
}

// The copy of a first process that waits gets the first process's own channel and is told so.
TEST(UninstallArguments, TheCopyOfAWaitingFirstProcessIsToldSo)
{
    // The channel is set in the fields rather than parsed, standing for handles the first process
    // made itself. The values 0x30 and 0x34 must then appear on the copy's line just as an
    // installer's would.
    UninstallArguments first = Parse({L"Site", L"-unat"});
    first.resultMapping = reinterpret_cast<HANDLE>(0x30);
    first.doneEvent = reinterpret_cast<HANDLE>(0x34);
    first.firstWaits = true;
    EXPECT_EQ(CopyArguments(first, reinterpret_cast<HANDLE>(0x2C), L"C:\\S\\uninst.exe"),
              L"\"Site\" -unat -result=30 -done=34 -firstWaits -waitFor=2C \"-mainFile=C:\\S\\uninst.exe\"");
    const UninstallArguments copy = Parse({L"Site", L"-unat", L"-result=30", L"-done=34", L"-firstWaits",
                                           L"-waitFor=2C", L"-mainFile=C:\\S\\uninst.exe"});
    EXPECT_TRUE(copy.firstWaits);
    EXPECT_TRUE(copy.IsCopy());
    // Without the switch the flag stays false, so an ordinary run is not taken for the copy of a
    // waiting process.
    EXPECT_FALSE(Parse({L"Site", L"-unat"}).firstWaits);
}

TEST(ProgramSwitch, HandleValuesRoundTrip)
{
    for (HANDLE handle :
         {reinterpret_cast<HANDLE>(0x4), reinterpret_cast<HANDLE>(0xABC), reinterpret_cast<HANDLE>(0x7FFFFFFF)})
    {
        const std::wstring text = HandleValueText(handle);
        EXPECT_EQ(ParseHandleValue(text), handle) << testing::PrintToString(text);
    }
    // Pins the format itself: the round trip above would also pass if both functions used decimal,
    // where this handle would read 500.
    EXPECT_EQ(HandleValueText(reinterpret_cast<HANDLE>(0x1F4)), L"1F4");
}
