// The continuation after a restart: the command line registered under the user's Run key, the end of the
// run when the previous uninstaller asks for a restart, and the restart itself.
#include <gtest/gtest.h>

#include <windows.h>

#include "UpgradeTestSupport.h"
#include "core/SilentExit.h"
#include "installer/CmdLine.h"
#include "testsupport/CommandLineSplit.h"
#include "testsupport/ConsoleCapture.h"
#include "testsupport/MessageBoxSeam.h"
#include "upgrade/RestartAndExit.h"
#include "upgrade/RestartContinuation.h"

namespace {

const wchar_t* const RunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring RunValue(const std::wstring& name)
{
    wchar_t buffer[4096];
    DWORD size = sizeof buffer;
    if (RegGetValueW(HKEY_CURRENT_USER, RunKey, name.c_str(), RRF_RT_REG_SZ, nullptr, buffer, &size) != 0)
        return L"(absent)";
    return buffer;
}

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

TEST(ContinuationCommandLine, CarriesTheOptionsOfThisRun)
{
    StateScope scope;
    InstallerState().installDir = L"C:\\Sites\\Tandrel SSH Server - Lab";
    EXPECT_EQ(ContinuationCommandLine(true),
              Installer() + L" -interactive -acceptEULA -installDir=\"C:\\Sites\\Tandrel SSH Server - Lab\"");

    InstallerState().renameExistingDir = L"C:\\Old\\Halvern-Lab";
    InstallerState().noRollback = true;
    InstallerState().abortOnWarningMask = 20;
    TssInstallerState().keypairsFile = L"C:\\k.txt";
    TssInstallerState().settingsFile = L"C:\\s t.wst";
    TssInstallerState().siteTypeSettingsFile = L"C:\\x.wst";
    TssInstallerState().startService = true;
    TssInstallerState().startControlPanel = true;
    EXPECT_EQ(ContinuationCommandLine(true),
              Installer() + L" -interactive -acceptEULA -installDir=\"C:\\Sites\\Tandrel SSH Server - Lab\"" +
                  L" -renameExistingDir=\"C:\\Old\\Halvern-Lab\" -abortOnWarning=20 -noRollback" +
                  L" -keypairs=\"C:\\k.txt\" -settings=\"C:\\s t.wst\" -siteTypeSettings=\"C:\\x.wst\"" +
                  L" -startService -startTssCtrl");
    EXPECT_EQ(ContinuationCommandLine(false),
              Installer() + L" -interactive -acceptEULA -installDir=\"C:\\Sites\\Tandrel SSH Server - Lab\"" +
                  L" -abortOnWarning=20 -noRollback" +
                  L" -keypairs=\"C:\\k.txt\" -settings=\"C:\\s t.wst\" -siteTypeSettings=\"C:\\x.wst\"" +
                  L" -startService -startTssCtrl");

    InstallerState().abortOnWarningMask = 0;
    InstallerState().force = true;
    InstallerState().noRollback = false;
    static_cast<TssInstallerStateFields&>(TssInstallerState()) = TssInstallerStateFields{};
    EXPECT_EQ(ContinuationCommandLine(true),
              Installer() + L" -interactive -acceptEULA -installDir=\"C:\\Sites\\Tandrel SSH Server - Lab\"" +
                  L" -renameExistingDir=\"C:\\Old\\Halvern-Lab\" -force");
}

// Values ending in backslashes or holding spaces come back whole, and the options after them still count.
TEST(ContinuationCommandLine, RoundTripsThroughBothParsers)
{
    StateScope scope;
    InstallerState().installDir = L"C:\\Srv\\";
    InstallerState().renameExistingDir = L"C:\\Old Sites\\Lab\\\\";
    InstallerState().force = true;
    InstallerState().noRollback = true;
    TssInstallerState().keypairsFile = L"C:\\Key Files\\";
    TssInstallerState().settingsFile = L"C:\\s.wst";
    TssInstallerState().siteTypeSettingsFile = L"C:\\a\tb\\";
    TssInstallerState().startService = true;
    TssInstallerState().startControlPanel = true;
    const std::wstring commandLine = ContinuationCommandLine(true);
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
std::vector<ExitWindowsCall>* exitWindowsCalls = nullptr;
BOOL exitWindowsResult = TRUE;
BOOL WINAPI RecordExitWindows(UINT flags, DWORD reason)
{
    exitWindowsCalls->push_back({flags, reason});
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
        RestartAndExit(site);
    }
    catch (const SilentExit& e)
    {
        outcome.exitCode = e.exitCode;
    }
    outcome.lines = console.Lines();
    outcome.boxes = boxes.Calls();
    return outcome;
}

TEST(RestartAndExit, UnattendedRegistersNothingAndSaysToRerun)
{
    StateScope scope;
    const std::wstring site = L"Tandrel SSH Server - UpgradeUnitUnattended";
    DeleteRunValue(site + L" Installer");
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
    EXPECT_EQ(RunValue(site + L" Installer"), ContinuationCommandLine(true));
    DeleteRunValue(site + L" Installer");

    EXPECT_EQ(outcome.exitCode, 300u);
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].caption, L"Windows restart is required");
    EXPECT_EQ(outcome.boxes[0].text,
              L"Windows restart is required before " + site + L" reinstallation can be completed. " +
                  L"Tandrel SSH Server reinstallation will continue automatically when you log in again, after "
                  L"Windows restart.\n\nDo you want to restart Windows now?");
    EXPECT_EQ(outcome.boxes[0].flags, UINT(MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2));
    EXPECT_EQ(outcome.lines, (std::vector<std::wstring>{L"ERROR: Windows restart is required before " + site +
                                                            L" reinstallation can be completed",
                                                        L"Aborting...", L""}));
    ASSERT_EQ(outcome.restarts.size(), 1u);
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

    outcome = RestartAndExitWith(site, IDYES, FALSE);
    DeleteRunValue(site + L" Installer");
    EXPECT_EQ(outcome.exitCode, 300u);
    ASSERT_EQ(outcome.boxes.size(), 2u);
    EXPECT_EQ(outcome.boxes[1].caption, L"Windows restart failed");
    EXPECT_EQ(outcome.boxes[1].text.rfind(L"Restarting Windows failed: ExitWindowsEx() failed: Windows error 1314", 0),
              0u)
        << outcome.boxes[1].text;
    const std::wstring end = L"\n\nPlease restart Windows manually.";
    ASSERT_GT(outcome.boxes[1].text.size(), end.size());
    EXPECT_EQ(outcome.boxes[1].text.substr(outcome.boxes[1].text.size() - end.size()), end);
    EXPECT_EQ(outcome.boxes[1].flags, UINT(MB_ICONSTOP));
}

} // namespace
