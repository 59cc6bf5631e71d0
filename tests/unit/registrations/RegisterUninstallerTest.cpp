// The uninstall entry: its values in order, the command list it stores, and its failures.
#include "RegistrationsFixture.h"

#include "foundation/WindowsErrorText.h"
#include "InstallLib/MakeInstallDir.h"
#include "InstallLib/RegisterUninstaller.h"
#include "testsupport/ImportSeam.h"

namespace {

// Registers an uninstall entry under a unique name below HKEY_LOCAL_MACHINE and reads it back
// value by value. A hook on RegSetValueExW notes the names and types in the order of writing and
// can refuse one chosen name, which stops the registration at a known point. Register runs the
// operation under that hook and either commits it or lets its destructor roll back. The fixture
// deletes the key before and after each test and resets the shared lists and the refused name.
constexpr wchar_t UninstallRoot[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::vector<std::wstring> writtenNames;
std::vector<DWORD> writtenTypes;
// Points to the value name to refuse; null lets every write through.
const wchar_t* failingName = nullptr;
decltype(&::RegSetValueExW) realSetValue = nullptr;
// A refused write returns before it is noted, so the lists hold only writes that were passed on to
// the registry.
LSTATUS WINAPI RecordingRegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    // A null name means the key's default value; it is tested first because a wstring must not be
    // built from null.
    if (failingName && name && std::wstring(name) == failingName)
        return ERROR_ACCESS_DENIED;
    writtenNames.push_back(name ? name : L"");
    writtenTypes.push_back(type);
    return realSetValue(key, name, reserved, type, data, size);
}

class RegisterUninstallerTest : public RegistrationsTest
{
protected:
    void SetUp() override
    {
        RegistrationsTest::SetUp();
        // The unique part keeps the test from touching the entry of an installed product, which
        // the deletions below would otherwise remove.
        keyName = L"Tandrel SSH Server - " + UniqueName(L"uninst");
        keyPath = UninstallRoot + keyName;
        DeleteMachineTree(keyPath);
        State().uninstallerPath = dir.Join(L"uninst.exe");
        // The list already holds one option, so the tests can tell whether the operation appends
        // its command or replaces the list.
        State().uninstallCommands = L" -feedback=0";
        writtenNames.clear();
        writtenTypes.clear();
        failingName = nullptr;
    }
    void TearDown() override
    {
        DeleteMachineTree(keyPath);
        RegistrationsTest::TearDown();
    }

    // Registers under the seam; the exit code of an ended run, else 0. keep: commit the operation.
    TN_SEAM_CALL DWORD Register(const std::wstring& versionInfo, bool keep)
    {
        // Must outlive the operation, and the original has to be saved before the first value is
        // written, because the recorder calls it.
        testsupport::ImportHook<decltype(&::RegSetValueExW)> hook("RegSetValueExW", &RecordingRegSetValueExW);
        realSetValue = hook.Original();
        return ExitCodeOf([&] {
            RegisterUninstaller operation(noJournal, keyName, keyName + L" 6.31 (remove only)", L"Tandrel SSH Server",
                                          L"6.31", versionInfo, 5123);
            if (keep)
                operation.Commit();
        });
    }

    // The expected command that deletes the entry itself, in the form used for the list: a leading
    // space, then the whole option in quotes.
    std::wstring DelRegKeyCommand() const { return L" \"-delRegKey=HKEY_LOCAL_MACHINE\\" + keyPath + L"\""; }

    std::wstring keyName, keyPath;
};

TEST_F(RegisterUninstallerTest, WritesTheValuesInOrderWithTheWholeCommandList)
{
    ASSERT_EQ(Register(L"", true), 0u);
    // Fourteen names, with UninstallParam in fourth place. VersionInfo is missing because the
    // version info passed in is empty.
    EXPECT_EQ(writtenNames, (Lines{L"DisplayName", L"DisplayIcon", L"UninstallString", L"UninstallParam", L"InstallDir",
                                   L"ProductName", L"Version", L"DisplayVersion", L"Publisher", L"NoModify",
                                   L"NoRepair", L"EstimatedSize", L"InstallDate", L"QuietUninstallString"}));
    // The three numbers are NoModify, NoRepair and EstimatedSize; the other values are strings.
    const std::vector<DWORD> types{REG_SZ, REG_SZ, REG_SZ,    REG_SZ,    REG_SZ,    REG_SZ, REG_SZ,
                                   REG_SZ, REG_SZ, REG_DWORD, REG_DWORD, REG_DWORD, REG_SZ, REG_SZ};
    EXPECT_EQ(writtenTypes, types);
    EXPECT_EQ(MachineString(keyPath, L"DisplayName"), keyName + L" 6.31 (remove only)");
    EXPECT_EQ(MachineString(keyPath, L"DisplayIcon"), dir.Join(L"uninst.exe"));
    EXPECT_EQ(MachineString(keyPath, L"UninstallString"), L"\"" + dir.Join(L"uninst.exe") + L"\" \"" + keyName + L"\"");
    // The stored list already contains the command for this very key, so that command must be
    // appended to the shared list before the value is written.
    EXPECT_EQ(MachineString(keyPath, L"UninstallParam"), L" -feedback=0" + DelRegKeyCommand());
    EXPECT_EQ(MachineString(keyPath, L"InstallDir"), dir.Path());
    EXPECT_EQ(MachineString(keyPath, L"ProductName"), L"Tandrel SSH Server");
    EXPECT_EQ(MachineString(keyPath, L"Version"), L"6.31");
    EXPECT_EQ(State().uninstallCommands, L" -feedback=0" + DelRegKeyCommand());
    EXPECT_EQ(console.Lines(), Lines{L"Registering uninstaller"});
}

TEST_F(RegisterUninstallerTest, NamesVersionPublisherSizeDateAndTheQuietUninstallation)
{
    // The date is taken before and after the registration, since midnight may fall between them;
    // either day is accepted.
    SYSTEMTIME before{};
    GetLocalTime(&before);
    ASSERT_EQ(Register(L"", true), 0u);
    SYSTEMTIME after{};
    GetLocalTime(&after);
    EXPECT_EQ(MachineString(keyPath, L"DisplayVersion"), L"6.31");
    EXPECT_EQ(MachineString(keyPath, L"Publisher"), L"Tandrel");
    EXPECT_EQ(MachineNumber(keyPath, L"NoModify"), 1u);
    EXPECT_EQ(MachineNumber(keyPath, L"NoRepair"), 1u);
    EXPECT_EQ(MachineNumber(keyPath, L"EstimatedSize"), 5123u);
    const std::wstring date = MachineString(keyPath, L"InstallDate");
    auto yyyymmdd = [](const SYSTEMTIME& t) {
        wchar_t text[16];
        swprintf(text, 16, L"%04u%02u%02u", t.wYear, t.wMonth, t.wDay);
        return std::wstring(text);
    };
    EXPECT_TRUE(date == yyyymmdd(before) || date == yyyymmdd(after));
    // The same command as UninstallString with -unat added, so it runs without asking.
    EXPECT_EQ(MachineString(keyPath, L"QuietUninstallString"),
              L"\"" + dir.Join(L"uninst.exe") + L"\" \"" + keyName + L"\" -unat");
    // The entry goes as a whole: the new values with it.
    DeleteMachineTree(keyPath);
    // Without a commit the destructor deletes the key, and the later values disappear with it.
    ASSERT_EQ(Register(L"", false), 0u);
    EXPECT_FALSE(MachineKeyExists(keyPath));
    DeleteMachineTree(keyPath);
}

TEST_F(RegisterUninstallerTest, ReplacesAnOldEntryAndWritesVersionInfoOnlyWhenGiven)
{
    ASSERT_EQ(Register(L"old info", true), 0u);
    // The optional value comes last, after the fourteen fixed ones.
    EXPECT_EQ(writtenNames.back(), L"VersionInfo");
    EXPECT_EQ(MachineString(keyPath, L"VersionInfo"), L"old info");
    // The key is left in place on purpose before this second registration. VersionInfo then reads
    // back empty, which shows that the old entry was removed and not just overwritten.
    ASSERT_EQ(Register(L"", true), 0u);
    EXPECT_EQ(MachineString(keyPath, L"VersionInfo"), L"");
    EXPECT_EQ(MachineString(keyPath, L"Version"), L"6.31");
}

TEST_F(RegisterUninstallerTest, RollbackDeletesTheEntryUnlessNoRollback)
{
    // With noRollback set, the uncommitted entry survives and no rollback line is printed, so the
    // existence of the key equals the flag.
    for (bool noRollback : {false, true})
    {
        console.Clear();
        DeleteMachineTree(keyPath);
        State().noRollback = noRollback;
        ASSERT_EQ(Register(L"", false), 0u);
        EXPECT_EQ(MachineKeyExists(keyPath), noRollback);
        Lines expected{L"Registering uninstaller"};
        if (!noRollback)
            expected.push_back(L"Rollback: unregistering uninstaller");
        EXPECT_EQ(console.Lines(), expected);
    }
}

TEST_F(RegisterUninstallerTest, AFailedWriteEndsTheRunWith113AndRollsBackEarlierOperations)
{
    // The fifth value in order, so the four before it, up to UninstallParam, are written and can
    // be checked afterwards.
    failingName = L"InstallDir";
    const std::wstring created = dir.Join(L"created");
    DWORD exitCode = 0;
    {
        // Stands in an outer block so that it is still uncommitted when the registration fails.
        // Its destructor runs at the end of the block, which is why its rollback line is the last
        // one expected.
        MakeInstallDir earlier(noJournal, created, nullptr, 0);
        exitCode = Register(L"", false);
    }
    EXPECT_EQ(exitCode, 113u);
    // The directory is gone although its own creation succeeded, because the operation was not
    // committed before the run ended.
    EXPECT_FALSE(Exists(created));
    const std::wstring reason = L"RegSetValueExW() failed: " + WindowsErrorText(ERROR_ACCESS_DENIED);
    Lines expected{L"Creating directory '" + created + L"'", L"Registering uninstaller"};
    for (const std::wstring& line : AbortLines(L"Registering uninstaller failed: " + reason))
        expected.push_back(line);
    expected.push_back(L"Rollback: removing previously created directory '" + created + L"'");
    EXPECT_EQ(console.Lines(), expected);
    // The values written before the failure stay: the operation was never constructed.
    EXPECT_EQ(MachineString(keyPath, L"UninstallParam"),
              L" -feedback=0 \"-delDir=" + created + L"\"" + DelRegKeyCommand());
    EXPECT_EQ(MachineString(keyPath, L"InstallDir"), L"");
}

TEST_F(RegisterUninstallerTest, ForcedFailureLeavesThePartialEntryWithWarning1)
{
    // The sixth value: InstallDir just before it is written, ProductName itself is not.
    failingName = L"ProductName";
    State().force = true;
    ASSERT_EQ(Register(L"", false), 0u);
    EXPECT_EQ(State().warnings, 1u);
    // No rollback line is expected although the operation was not committed, since a failed
    // registration does not count as done.
    EXPECT_EQ(console.Lines(),
              (Lines{L"Registering uninstaller", L"Warning: Registering uninstaller failed: RegSetValueExW() failed: " +
                                                     WindowsErrorText(ERROR_ACCESS_DENIED)}));
    // Not done: the destructor left the partial entry in place.
    EXPECT_EQ(MachineString(keyPath, L"InstallDir"), dir.Path());
    EXPECT_EQ(MachineString(keyPath, L"ProductName"), L"");
    // The delete command stays in the list despite the failure, so a later uninstallation can
    // still remove the partial entry.
    EXPECT_EQ(State().uninstallCommands, L" -feedback=0" + DelRegKeyCommand());
}

} // namespace
