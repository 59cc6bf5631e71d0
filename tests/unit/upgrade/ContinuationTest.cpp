// The continuation after a restart: the command line registered under the user's Run key, the end of the
// run when the previous uninstaller asks for a restart, and the restart itself.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "winsys/DeleteOnReboot.h"
#include "winsys/ObjectTrust.h"
#include "winsys/Path.h"
#include "core/SilentExit.h"
#include "InstallLib/ShellFolders.h"
#include "upgrade/ContinuationCopy.h"
#include "upgrade/RestartAndExit.h"
#include "upgrade/RestartContinuation.h"
#include "installer/CmdLine.h"
#include "testsupport/CommandLineSplit.h"
#include "testsupport/ConsoleCapture.h"
#include "testsupport/DirectoryCreations.h"
#include "testsupport/MachineRead.h"
#include "testsupport/MessageBoxSeam.h"
#include "UpgradeTestSupport.h"

#include <regex>

namespace {

// Windows runs the commands under this key when the current user logs on. The tests read and write
// the real key, so they take their values away again.
const wchar_t* const RunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Any failure, a missing value or one of another type included, gives "(absent)", a text that
// RegisteredInstaller turns into an empty path because it does not begin with a quote. The size is
// counted in bytes, not characters.
std::wstring RunValue(const std::wstring& name)
{
    wchar_t buffer[4096];
    DWORD size = sizeof buffer;
    if (RegGetValueW(HKEY_CURRENT_USER, RunKey, name.c_str(), RRF_RT_REG_SZ, nullptr, buffer, &size) != 0)
        return L"(absent)";
    return buffer;
}

// A missing key or value is ignored, so tests can call it both to clear leftovers and to clean up.
void DeleteRunValue(const std::wstring& name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RunKey, 0, KEY_SET_VALUE, &key) == 0)
    {
        RegDeleteValueW(key, name.c_str());
        RegCloseKey(key);
    }
}

std::wstring Installer()
{
    return L"\"" + RunningInstallerPath() + L"\"";
}

// The installer a registered command line starts: its first, quoted argument.
std::wstring RegisteredInstaller(const std::wstring& commandLine)
{
    if (commandLine.size() < 2 || commandLine[0] != L'"')
        return {};
    // The second quote ends the path: in "C:\a.exe" -x it is at index 9, so 8 characters are taken
    // from index 1.
    return commandLine.substr(1, commandLine.find(L'"', 1) - 1);
}

// Removes a continuation copy and its folder, and their deletions at the next restart.
void RemoveCopy(const std::wstring& copy)
{
    if (copy.empty())
        return;
    const std::wstring folder = SplitPath(copy).parent;
    Ravix::CancelDeleteOnReboot(copy);
    Ravix::CancelDeleteOnReboot(folder);
    // The file goes first, because RemoveDirectoryW removes only an empty folder.
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
}

// Whether "PendingFileRenameOperations" deletes path at the next restart, and where.
bool DeletedAtRestart(const std::wstring& path, size_t* at = nullptr)
{
    const std::vector<std::wstring> pending = testsupport::PendingFileRenameOperations();
    for (size_t i = 0; i + 1 < pending.size(); i += 2)
        if (_wcsicmp(pending[i].c_str(), (L"\\??\\" + path).c_str()) == 0 && pending[i + 1].empty())
        {
            if (at)
                *at = i;
            return true;
        }
    return false;
}

TEST(ContinuationCommandLine, CarriesTheOptionsOfThisRun)
{
    StateScope scope;
    InstallerState().installDir = L"C:\\Sites\\Tandrel SSH Server - Lab";
    EXPECT_EQ(ContinuationCommandLine(RunningInstallerPath(), true),
              Installer() + L" -interactive -acceptEULA -installDir=\"C:\\Sites\\Tandrel SSH Server - Lab\"");

    InstallerState().renameExistingDir = L"C:\\Old\\Halvern-Lab";
    InstallerState().noRollback = true;
    // The mask is written as a decimal number, and further down a mask of 0 leaves the option out.
    InstallerState().abortOnWarningMask = 20;
    TssInstallerState().keypairsFile = L"C:\\k.txt";
    TssInstallerState().settingsFile = L"C:\\s t.wst";
    TssInstallerState().siteTypeSettingsFile = L"C:\\x.wst";
    TssInstallerState().startService = true;
    TssInstallerState().startControlPanel = true;
    EXPECT_EQ(ContinuationCommandLine(RunningInstallerPath(), true),
              Installer() + L" -interactive -acceptEULA -installDir=\"C:\\Sites\\Tandrel SSH Server - Lab\"" +
                  L" -renameExistingDir=\"C:\\Old\\Halvern-Lab\" -abortOnWarning=20 -noRollback" +
                  L" -keypairs=\"C:\\k.txt\" -settings=\"C:\\s t.wst\" -siteTypeSettings=\"C:\\x.wst\"" +
                  L" -startService -startTssCtrl");
    EXPECT_EQ(ContinuationCommandLine(RunningInstallerPath(), false),
              Installer() + L" -interactive -acceptEULA -installDir=\"C:\\Sites\\Tandrel SSH Server - Lab\"" +
                  L" -abortOnWarning=20 -noRollback" +
                  L" -keypairs=\"C:\\k.txt\" -settings=\"C:\\s t.wst\" -siteTypeSettings=\"C:\\x.wst\"" +
                  L" -startService -startTssCtrl");

    InstallerState().abortOnWarningMask = 0;
    InstallerState().force = true;
    InstallerState().noRollback = false;
    // Assigns default values through the base class, which resets its fields in one go, so none of
    // the file and start options is expected after it.
    static_cast<TssInstallerStateFields&>(TssInstallerState()) = TssInstallerStateFields{};
    EXPECT_EQ(ContinuationCommandLine(RunningInstallerPath(), true),
              Installer() + L" -interactive -acceptEULA -installDir=\"C:\\Sites\\Tandrel SSH Server - Lab\"" +
                  L" -renameExistingDir=\"C:\\Old\\Halvern-Lab\" -force");
}

// Values ending in backslashes or holding spaces come back whole, and the options after them still count.
TEST(ContinuationCommandLine, RoundTripsThroughBothParsers)
{
    StateScope scope;
    // A backslash right before a closing quote would escape it under the usual Windows splitting
    // rules. The value ending in one backslash therefore needs two before the quote and the next
    // one, with two, needs four, or the value would swallow the options that follow.
    InstallerState().installDir = L"C:\\Srv\\";
    InstallerState().renameExistingDir = L"C:\\Old Sites\\Lab\\\\";
    InstallerState().force = true;
    InstallerState().noRollback = true;
    TssInstallerState().keypairsFile = L"C:\\Key Files\\";
    TssInstallerState().settingsFile = L"C:\\s.wst";
    // A tab separates arguments as a space does, so this value has to be quoted too.
    TssInstallerState().siteTypeSettingsFile = L"C:\\a\tb\\";
    TssInstallerState().startService = true;
    TssInstallerState().startControlPanel = true;
    const std::wstring commandLine = ContinuationCommandLine(RunningInstallerPath(), true);
    SCOPED_TRACE(testing::PrintToString(commandLine));

    struct Value
    {
        const wchar_t* name;
        std::wstring expected;
    };
    const Value values[] = {{L"installDir", L"C:\\Srv\\"},
                            {L"renameExistingDir", L"C:\\Old Sites\\Lab\\\\"},
                            {L"keypairs", L"C:\\Key Files\\"},
                            {L"settings", L"C:\\s.wst"},
                            {L"siteTypeSettings", L"C:\\a\tb\\"}};
    const wchar_t* const flags[] = {L"interactive", L"acceptEULA",   L"force",
                                    L"noRollback",  L"startService", L"startTssCtrl"};

    CmdLine parsed(commandLine, CmdLine::InstallerFlags);
    for (const Value& value : values)
    {
        std::wstring got = L"(missing)";
        EXPECT_TRUE(parsed.GetValue(value.name, got)) << value.name;
        EXPECT_EQ(got, value.expected) << value.name;
    }
    for (const wchar_t* flag : flags)
        EXPECT_TRUE(parsed.IsSet(flag)) << flag;
    EXPECT_NO_THROW(parsed.CheckAllUsed());
    EXPECT_EQ(parsed.Parameters().size(), 1u);

    // The second parser yields plain arguments, so here the order of the options is checked as
    // well, not just their presence.
    const std::vector<std::wstring> argv = testsupport::SplitCommandLine(commandLine);
    std::vector<std::wstring> expected = {RunningInstallerPath(), L"-interactive", L"-acceptEULA"};
    expected.push_back(L"-installDir=" + values[0].expected);
    expected.push_back(L"-renameExistingDir=" + values[1].expected);
    expected.insert(expected.end(), {L"-force", L"-noRollback"});
    for (int i = 2; i < 5; ++i)
        expected.push_back(L"-" + std::wstring(values[i].name) + L"=" + values[i].expected);
    expected.insert(expected.end(), {L"-startService", L"-startTssCtrl"});
    EXPECT_EQ(argv, expected);
}

// ExitWindowsEx recorded instead of performed.
struct ExitWindowsCall
{
    UINT flags;
    DWORD reason;
};
// The hook is a plain function and has no way to receive the test's data, so the calls are
// recorded through this pointer. It has to point to a live vector before ExitWindowsEx is reached.
std::vector<ExitWindowsCall>* exitWindowsCalls = nullptr;
BOOL exitWindowsResult = TRUE;
BOOL WINAPI RecordExitWindows(UINT flags, DWORD reason)
{
    exitWindowsCalls->push_back({flags, reason});
    // This is error 1314, which the test of a failed restart looks for in the message text.
    SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return exitWindowsResult;
}

struct RestartOutcome
{
    DWORD exitCode = 0;
    std::vector<std::wstring> lines;
    std::vector<testsupport::MessageBoxSeam::Call> boxes;
    std::vector<ExitWindowsCall> restarts;
};

TN_SEAM_CALL RestartOutcome RestartAndExitWith(const std::wstring& site, int answer, BOOL restartSucceeds)
{
    RestartOutcome outcome;
    exitWindowsCalls = &outcome.restarts;
    exitWindowsResult = restartSucceeds;
    testsupport::ImportHook<decltype(&::ExitWindowsEx)> hook("ExitWindowsEx", &RecordExitWindows);
    testsupport::MessageBoxSeam boxes;
    boxes.QueueAnswer(answer);
    testsupport::ConsoleCapture console;
    try
    {
        // RestartAndExit is expected to end by throwing SilentExit. Should it return instead,
        // exitCode keeps its 0 and the tests that expect 300 fail.
        RestartAndExit(site);
    }
    catch (const SilentExit& e)
    {
        outcome.exitCode = e.exitCode;
    }
    // Read while the capture and the message box seam still exist; both end with this function.
    outcome.lines = console.Lines();
    outcome.boxes = boxes.Calls();
    return outcome;
}

TEST(RestartAndExit, UnattendedRegistersNothingAndSaysToRerun)
{
    StateScope scope;
    const std::wstring site = L"Tandrel SSH Server - UpgradeUnitUnattended";
    // A value left by an earlier run would be taken for one registered now.
    DeleteRunValue(site + L" Installer");
    // The answer would be yes and the restart would succeed, so the empty lists below show that
    // neither was asked for.
    const RestartOutcome outcome = RestartAndExitWith(site, IDYES, TRUE);
    EXPECT_EQ(outcome.exitCode, 300u);
    EXPECT_EQ(outcome.lines,
              (std::vector<std::wstring>{
                  L"ERROR: Windows restart is required before " + site + L" reinstallation can be completed",
                  L"Please re-run Tandrel SSH Server installer after Windows is restarted", L"Aborting...", L""}));
    EXPECT_TRUE(outcome.boxes.empty());
    EXPECT_TRUE(outcome.restarts.empty());
    EXPECT_EQ(RunValue(site + L" Installer"), L"(absent)");
}

TEST(RestartAndExit, InteractiveRegistersTheContinuationAndRestartsOnYes)
{
    StateScope scope;
    InstallerState().interactive = true;
    InstallerState().installDir = L"C:\\Sites\\Tandrel SSH Server - UpgradeUnitYes";
    InstallerState().renameExistingDir = L"C:\\Old\\Tandrel SSH Server - UpgradeUnitYes";
    const std::wstring site = L"Tandrel SSH Server - UpgradeUnitYes";
    const RestartOutcome outcome = RestartAndExitWith(site, IDYES, TRUE);
    const std::wstring registered = RunValue(site + L" Installer");
    const std::wstring copy = RegisteredInstaller(registered);
    EXPECT_TRUE(IsContinuationCopy(copy)) << registered;
    EXPECT_EQ(registered, ContinuationCommandLine(copy, true));
    // Cleaned up ahead of the first ASSERT, which leaves the test at once on failure and would
    // leave the copy and the Run value on the machine.
    RemoveCopy(copy);
    DeleteRunValue(site + L" Installer");

    EXPECT_EQ(outcome.exitCode, 300u);
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].caption, L"Windows restart is required");
    EXPECT_EQ(outcome.boxes[0].text,
              L"Windows restart is required before " + site + L" reinstallation can be completed. " +
                  L"Tandrel SSH Server reinstallation will continue automatically when you log in again, after "
                  L"Windows restart.\n\nDo you want to restart Windows now?");
    // MB_DEFBUTTON2 makes No the default, so pressing Enter by habit does not restart Windows.
    EXPECT_EQ(outcome.boxes[0].flags, UINT(MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2));
    EXPECT_EQ(outcome.lines, (std::vector<std::wstring>{L"ERROR: Windows restart is required before " + site +
                                                            L" reinstallation can be completed",
                                                        L"Aborting...", L""}));
    ASSERT_EQ(outcome.restarts.size(), 1u);
    // EWX_REBOOT stands alone: no flag that would force programs to close without asking is
    // expected.
    EXPECT_EQ(outcome.restarts[0].flags, UINT(EWX_REBOOT));
    EXPECT_EQ(outcome.restarts[0].reason, 3u);
}

TEST(RestartAndExit, InteractiveNoDoesNotRestartAndAFailedRestartIsShown)
{
    StateScope scope;
    InstallerState().interactive = true;
    InstallerState().installDir = L"C:\\Sites\\Tandrel SSH Server - UpgradeUnitNo";
    const std::wstring site = L"Tandrel SSH Server - UpgradeUnitNo";

    RestartOutcome outcome = RestartAndExitWith(site, IDNO, TRUE);
    EXPECT_EQ(outcome.exitCode, 300u);
    EXPECT_TRUE(outcome.restarts.empty());
    EXPECT_EQ(outcome.boxes.size(), 1u);
    // The copy has to go now, since the next run registers another one under the same value name
    // and the path of this one would be lost.
    RemoveCopy(RegisteredInstaller(RunValue(site + L" Installer")));

    outcome = RestartAndExitWith(site, IDYES, FALSE);
    RemoveCopy(RegisteredInstaller(RunValue(site + L" Installer")));
    DeleteRunValue(site + L" Installer");
    EXPECT_EQ(outcome.exitCode, 300u);
    ASSERT_EQ(outcome.boxes.size(), 2u);
    EXPECT_EQ(outcome.boxes[1].caption, L"Windows restart failed");
    // rfind with position 0 tests for a beginning. The system's own text for error 1314 depends on
    // the language of Windows, so just the parts before and after it are compared.
    EXPECT_EQ(outcome.boxes[1].text.rfind(L"Restarting Windows failed: ExitWindowsEx() failed: Windows error 1314", 0),
              0u)
        << outcome.boxes[1].text;
    const std::wstring end = L"\n\nPlease restart Windows manually.";
    // Keeps the subtraction in the next line from wrapping below zero when the text is too short.
    ASSERT_GT(outcome.boxes[1].text.size(), end.size());
    EXPECT_EQ(outcome.boxes[1].text.substr(outcome.boxes[1].text.size() - end.size()), end);
    EXPECT_EQ(outcome.boxes[1].flags, UINT(MB_ICONSTOP));
}

// The account the test runs as, as SID text.
std::wstring ProcessUserSidText()
{
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    // Large enough for any user: a SID takes at most 68 bytes, and TOKEN_USER in front of it adds
    // a pointer and a number.
    BYTE buffer[256];
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
    CloseHandle(token);
    wchar_t* text = nullptr;
    ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text);
    // ConvertSidToStringSidW allocates the text with LocalAlloc. On failure the pointer stays
    // null, the result is empty, and LocalFree accepts null.
    const std::wstring result = text ? text : L"";
    LocalFree(text);
    return result;
}

std::wstring RegexEscaped(const std::wstring& text)
{
    // In the replacement $& stands for the character found, so each special one gets a backslash:
    // C:\a.b becomes C:\\a\.b and matches itself literally.
    return std::regex_replace(text, std::wregex(LR"([\\.()\[\]{}^$*+?|])"), L"\\$&");
}

// What the continuation registers and the folders made meanwhile.
struct Registration
{
    RestartOutcome outcome;
    std::wstring commandLine;
    std::vector<testsupport::CreatedDirectory> folders;
};

// Answers No, so the run never gets as far as a restart. The Run value is read and then deleted at
// once, but a copy that was made stays on disk: the caller has to pass it to RemoveCopy.
Registration RegisterFor(const std::wstring& site)
{
    InstallerState().interactive = true;
    InstallerState().installDir = L"C:\\Sites\\" + site;
    Registration registration;
    {
        // The inner block ends the recording with the run, so folders made later do not count.
        testsupport::DirectoryCreations created;
        registration.outcome = RestartAndExitWith(site, IDNO, TRUE);
        registration.folders = created.Calls();
    }
    registration.commandLine = RunValue(site + L" Installer");
    DeleteRunValue(site + L" Installer");
    return registration;
}

// Wherever the installer was started from (a folder other users can write, perhaps), the Run value starts a
// copy of it in a new folder under the common application data that only Administrators and LocalSystem
// can change and the installer's account can read and run.
TEST(ContinuationCopy, TheRegisteredCommandLineNamesACopyInANewProtectedFolder)
{
    StateScope scope;
    const std::wstring site = L"Tandrel SSH Server - UpgradeUnitCopy";
    const Registration registration = RegisterFor(site);
    const std::wstring copy = RegisteredInstaller(registration.commandLine);
    EXPECT_EQ(registration.commandLine, ContinuationCommandLine(copy, true));
    // The pattern has no backslash of its own between the folder and the name, so JoinPath with an
    // empty second part has to supply it. The eight hexadecimal digits are what lets a later copy
    // have another folder, and case is ignored as Windows does in paths.
    EXPECT_TRUE(std::regex_match(copy, std::wregex(RegexEscaped(JoinPath(CommonAppDataFolder(), L"")) +
                                                       LR"(Tandrel-Continuation-[0-9A-F]{8}\\TnSshServer-Inst\.exe)",
                                                   std::regex::icase)))
        << copy;
    EXPECT_TRUE(IsContinuationCopy(copy));
    EXPECT_EQ(testsupport::ContentOf(copy), testsupport::ContentOf(RunningInstallerPath()));
    // It stays for the continuation: nothing deletes it at the restart.
    EXPECT_FALSE(DeletedAtRestart(copy));

    ASSERT_EQ(registration.folders.size(), 1u);
    const testsupport::CreatedDirectory& folder = registration.folders[0];
    EXPECT_EQ(folder.path, SplitPath(copy).parent);
    // A protected DACL takes no entries from the parent folder, which might let other users write.
    EXPECT_TRUE(folder.daclProtected);
    const BYTE inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    // The list has to match entry for entry: full access for Administrators (S-1-5-32-544) and
    // LocalSystem (S-1-5-18), read and execute for the test's account. The inherit flags pass the
    // same rights on to the file inside.
    EXPECT_EQ(folder.allowed, (std::vector<testsupport::AllowedAce>{
                                  {L"S-1-5-32-544", inherited, FILE_ALL_ACCESS},
                                  {L"S-1-5-18", inherited, FILE_ALL_ACCESS},
                                  {ProcessUserSidText(), inherited, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE}}));

    // A second registration from the same (original) installer makes a copy of its own.
    const Registration second = RegisterFor(site);
    const std::wstring secondCopy = RegisteredInstaller(second.commandLine);
    EXPECT_TRUE(IsContinuationCopy(secondCopy)) << second.commandLine;
    EXPECT_NE(SplitPath(secondCopy).parent, SplitPath(copy).parent);
    RemoveCopy(copy);
    RemoveCopy(secondCopy);
}

// GetModuleFileNameW of the executable answered with a path of the test's choice.
std::wstring fakeModulePath;
// Set from the hook's Original before the function under test runs, so that calls for other
// modules can be passed on.
decltype(&::GetModuleFileNameW) realModuleFileName = nullptr;
DWORD WINAPI FakeModuleFileName(HMODULE module, LPWSTR buffer, DWORD size)
{
    // A null module means the running executable, the one case that is faked.
    if (module != nullptr)
        return realModuleFileName(module, buffer, size);
    // The closing zero needs room as well: a path of 10 characters fails with a buffer of 10. The
    // return value and the error are those of Windows, so a caller that enlarges its buffer and
    // tries again behaves as usual.
    if (fakeModulePath.size() + 1 > size)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::copy(fakeModulePath.c_str(), fakeModulePath.c_str() + fakeModulePath.size() + 1, buffer);
    return static_cast<DWORD>(fakeModulePath.size());
}

TN_SEAM_CALL void ScheduleRemovalRunningAs(const std::wstring& installer)
{
    fakeModulePath = installer;
    testsupport::ImportHook<decltype(&::GetModuleFileNameW)> hook("GetModuleFileNameW", &FakeModuleFileName);
    realModuleFileName = hook.Original();
    ScheduleContinuationCopyRemoval();
}

// Registers as RegisterFor does, but with installer as the path of the running program; given a
// continuation copy, this plays the run that needs a second restart.
TN_SEAM_CALL Registration RegisterRunningAs(const std::wstring& installer, const std::wstring& site)
{
    fakeModulePath = installer;
    testsupport::ImportHook<decltype(&::GetModuleFileNameW)> hook("GetModuleFileNameW", &FakeModuleFileName);
    realModuleFileName = hook.Original();
    return RegisterFor(site);
}

// The continuation run schedules its copy's removal at the restart; when it needs a restart once more, it
// registers its own file again, which then stays.
TEST(ContinuationCopy, TheContinuationRemovesItsCopyAtTheRestartUnlessItNeedsAnotherOne)
{
    StateScope scope;
    const std::wstring site = L"Tandrel SSH Server - UpgradeUnitReuse";
    const std::wstring first = RegisteredInstaller(RegisterFor(site).commandLine);
    ASSERT_TRUE(IsContinuationCopy(first));
    const std::wstring folder = SplitPath(first).parent;

    // Any other installer schedules nothing.
    ScheduleRemovalRunningAs(RunningInstallerPath());
    EXPECT_FALSE(DeletedAtRestart(first));

    ScheduleRemovalRunningAs(first);
    size_t fileAt = 0;
    size_t folderAt = 0;
    EXPECT_TRUE(DeletedAtRestart(first, &fileAt));
    EXPECT_TRUE(DeletedAtRestart(folder, &folderAt));
    // Windows works through the list in order, and a folder can be deleted only when it is empty.
    EXPECT_LT(fileAt, folderAt);

    const Registration again = RegisterRunningAs(first, site);
    EXPECT_EQ(again.outcome.exitCode, 300u);
    EXPECT_EQ(again.commandLine, ContinuationCommandLine(first, true));
    // No folder is made, because the running file is already a copy and is registered as it is.
    EXPECT_TRUE(again.folders.empty());
    // Registering the same file again must cancel both deletions, or the restart would remove the
    // file that the Run value starts.
    EXPECT_FALSE(DeletedAtRestart(first));
    EXPECT_FALSE(DeletedAtRestart(folder));
    RemoveCopy(first);
}

// Fails as a full disk would; ERROR_DISK_FULL is the 112 expected in the printed line.
BOOL WINAPI FailCopy(LPCWSTR, LPCWSTR, BOOL)
{
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

TN_SEAM_CALL Registration RegisterWithoutCopying(const std::wstring& site)
{
    testsupport::ImportHook<decltype(&::CopyFileW)> hook("CopyFileW", &FailCopy);
    return RegisterFor(site);
}

// Without a copy nothing is registered (the original may be anywhere), the folder made for it goes again,
// and the user is told to run the installer again himself.
TEST(ContinuationCopy, ACopyThatCannotBeMadeRegistersNothing)
{
    StateScope scope;
    const std::wstring site = L"Tandrel SSH Server - UpgradeUnitNoCopy";
    const Registration registration = RegisterWithoutCopying(site);
    EXPECT_EQ(registration.commandLine, L"(absent)");
    ASSERT_EQ(registration.folders.size(), 1u);
    EXPECT_EQ(GetFileAttributesW(registration.folders[0].path.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(registration.outcome.boxes.size(), 1u);
    EXPECT_NE(registration.outcome.boxes[0].text.find(L"Please re-run Tandrel SSH Server installer after Windows "
                                                      L"restart."),
              std::wstring::npos);
    ASSERT_FALSE(registration.outcome.lines.empty());
    EXPECT_EQ(registration.outcome.lines[0].rfind(L"Copying the installer for the continuation after the restart "
                                                  L"failed: CopyFile() failed: Windows error 112",
                                                  0),
              0u)
        << registration.outcome.lines[0];
}

// GetNamedSecurityInfoW of the common application data answered with an owner that is not trusted.
decltype(&::GetNamedSecurityInfoW) realNamedSecurityInfo = nullptr;
// Has to point to a SID while the hook is in use; the test converts it from text and frees it at
// its end.
PSID untrustedOwner = nullptr;
DWORD WINAPI UntrustedCommonAppData(LPCWSTR path, SE_OBJECT_TYPE type, SECURITY_INFORMATION information, PSID* owner,
                                    PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor)
{
    // The real call runs first, so the descriptor and the access list are genuine and the
    // descriptor can be freed as usual. Just the owner pointer is swapped, and only when the
    // caller asked for an owner and the path is the common application data.
    const DWORD result = realNamedSecurityInfo(path, type, information, owner, group, dacl, sacl, descriptor);
    if (result == ERROR_SUCCESS && owner && _wcsicmp(path, CommonAppDataFolder().c_str()) == 0)
        *owner = untrustedOwner;
    return result;
}

TN_SEAM_CALL Registration RegisterUnderAnUntrustedFolder(const std::wstring& site)
{
    testsupport::ImportHook<decltype(&::GetNamedSecurityInfoW)> hook("GetNamedSecurityInfoW", &UntrustedCommonAppData);
    realNamedSecurityInfo = hook.Original();
    return RegisterFor(site);
}

// The folders above the copy are judged as the installation folder's are: under one that another account
// owns, no copy is made and nothing is registered; the line names the folder and the account.
TEST(ContinuationCopy, NoCopyUnderAFolderAnotherAccountCanChange)
{
    StateScope scope;
    ConvertStringSidToSidW(L"S-1-5-21-1004336348-1177238915-682003330-1001", &untrustedOwner);
    const Registration registration = RegisterUnderAnUntrustedFolder(L"Tandrel SSH Server - UpgradeUnitUntrusted");
    EXPECT_EQ(registration.commandLine, L"(absent)");
    // The owner is judged before anything is made, so not even an empty folder is left.
    EXPECT_TRUE(registration.folders.empty());
    ASSERT_FALSE(registration.outcome.lines.empty());
    EXPECT_EQ(registration.outcome.lines[0], L"Copying the installer for the continuation after the restart failed: "
                                             L"Folder '" +
                                                 CommonAppDataFolder() + L"' is owned by " +
                                                 PrincipalText(untrustedOwner) + L", which is not trusted.");
    LocalFree(untrustedOwner);
    untrustedOwner = nullptr;
}

} // namespace
