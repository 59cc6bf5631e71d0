#include "RegistrationsFixture.h"

#include <shlwapi.h>

#include <stdexcept>

#include "testsupport/TestEnv.h"

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void PlaceFixtureProgram(const std::wstring& fixtureFile, const std::wstring& path)
{
    const std::wstring source = testsupport::TestEnv::TestProgram(fixtureFile);
    if (!CopyFileW(source.c_str(), path.c_str(), FALSE))
        throw std::runtime_error("fixture program not copied");
}

void DeleteMachineTree(const std::wstring& subKey) { SHDeleteKeyW(HKEY_LOCAL_MACHINE, subKey.c_str()); }

bool MachineKeyExists(const std::wstring& subKey)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::wstring MachineString(const std::wstring& subKey, const wchar_t* name)
{
    wchar_t buffer[8192] = {};
    DWORD size = sizeof buffer - sizeof(wchar_t);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, subKey.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return {};
    return buffer;
}

DWORD MachineNumber(const std::wstring& subKey, const wchar_t* name, DWORD missing)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, subKey.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return missing;
    return value;
}

Lines AbortLines(const std::wstring& errorText)
{
    return {L"ERROR: " + errorText, L"Note: use -force flag to override such failures", L"Aborting...", L""};
}

void RegistrationsTest::SetUp()
{
    static_cast<InstallerStateFields&>(InstallerState()) = InstallerStateFields{};
    static_cast<TssInstallerStateFields&>(TssInstallerState()) = TssInstallerStateFields{};
    InstallerState().interactive = false;
    InstallerState().installDir = dir.Path();
}

void RegistrationsTest::TearDown()
{
    static_cast<InstallerStateFields&>(InstallerState()) = InstallerStateFields{};
    static_cast<TssInstallerStateFields&>(TssInstallerState()) = TssInstallerStateFields{};
}

std::wstring RegistrationsTest::UniqueName(const std::wstring& stem) const
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return stem + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::wstring(info->name(), info->name() + std::char_traits<char>::length(info->name()));
}
