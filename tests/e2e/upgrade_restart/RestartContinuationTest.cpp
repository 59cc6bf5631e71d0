// A previous uninstaller that asks for a restart: the run stops with 300, Windows' restart performs the
// pending file operations, and the next run finishes the installation. Uses a real restart of the prefix.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <string>

#include "testsupport/ProcessRunner.h"
#include "testsupport/Restart.h"
#include "testsupport/TestEnv.h"

namespace {

const std::wstring Site = L"Tandrel SSH Server - Boot";
const std::wstring SiteDir = L"C:\\TnBoot\\Tandrel SSH Server - Boot";
const std::wstring LeftOver = SiteDir + L"\\left-over.dll";
const std::wstring EntryPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + Site;

void SetString(HKEY key, const wchar_t* name, const std::wstring& value)
{
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   DWORD((value.size() + 1) * sizeof(wchar_t)));
}

std::wstring EntryValue(const wchar_t* name)
{
    wchar_t buffer[4096];
    DWORD size = sizeof buffer;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, EntryPath.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) != 0)
        return L"";
    return buffer;
}

testsupport::ProcessResult RunInstaller(const std::wstring& mode)
{
    testsupport::ProcessOptions options;
    options.environment.emplace_back(L"TN_FAKE_UNINST_MODE", mode);
    return testsupport::RunCaptured(
        testsupport::QuoteArgument(testsupport::TestEnv::InstallerPath()) + L" -site=Boot -acceptEULA", options);
}

TEST(RestartContinuation, ARestartRequiredByTheUninstallerThenASecondRunFinishes)
{
    if (testsupport::RestartPhase() == 0)
    {
        CreateDirectoryW(L"C:\\TnBoot", nullptr);
        CreateDirectoryW(SiteDir.c_str(), nullptr);
        HANDLE file = CreateFileW(LeftOver.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
        // What an uninstaller leaves when a file is in use: its deletion at the next restart.
        ASSERT_TRUE(MoveFileExW(LeftOver.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, EntryPath.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                  nullptr),
                  0);
        SetString(key, L"Version", L"6.31");
        SetString(key, L"InstallDir", SiteDir);
        SetString(key, L"UninstallString", L"\"" + testsupport::TestEnv::TestProgram(L"tn-fake-uninst.exe") + L"\"");
        SetString(key, L"UninstallParam", L"-delRegKey=x");
        RegCloseKey(key);

        const testsupport::ProcessResult first = RunInstaller(L"exit:4");
        ASSERT_EQ(first.exitCode, 300u) << first.output;
        ASSERT_NE(GetFileAttributesW(LeftOver.c_str()), INVALID_FILE_ATTRIBUTES);
        testsupport::RequestRestartAndRerun();
    }

    // After the restart: the pending deletion was performed; the stand-in entry is replaced by the run.
    EXPECT_EQ(GetFileAttributesW(LeftOver.c_str()), INVALID_FILE_ATTRIBUTES);
    const testsupport::ProcessResult second = RunInstaller(L"exit:0");
    EXPECT_LT(second.exitCode, 100u) << second.output;
    EXPECT_NE(second.output.find("Tandrel SSH Server 6.31 installation completed."), std::string::npos)
        << second.output;
    EXPECT_EQ(EntryValue(L"Version"), L"6.31");
    EXPECT_NE(EntryValue(L"UninstallString").find(L"uninst.exe"), std::wstring::npos);
    EXPECT_EQ(EntryValue(L"UninstallString").find(L"tn-fake-uninst"), std::wstring::npos);
}

} // namespace
