// The major file version: from real version resources, and the fixed block's size rule through the seam.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "InstallLib/FileMajorVersion.h"
#include "foundation/WException.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestEnv.h"

using testsupport::ImportHook;
using testsupport::TestEnv;

namespace {

// The call name of the SystemError the call raises, or "" when it returns.
std::wstring FailedCallOf(const std::wstring& path)
{
    try {
        FileMajorVersion(path);
    } catch (const SystemError& error) {
        return error.CallName();
    }
    return L"";
}

VS_FIXEDFILEINFO fakeInfo;
UINT fakeInfoSize = 0;

BOOL WINAPI FakeVerQueryValue(LPCVOID, LPCWSTR subBlock, LPVOID* buffer, PUINT length)
{
    if (std::wstring(subBlock) != L"\\")
        return FALSE;
    *buffer = &fakeInfo;
    *length = fakeInfoSize;
    return TRUE;
}

BOOL WINAPI FailingVerQueryValue(LPCVOID, LPCWSTR, LPVOID*, PUINT)
{
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
}

BOOL WINAPI FailingGetFileVersionInfo(LPCWSTR, DWORD, DWORD, LPVOID)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

std::wstring BuiltTnLsa(const wchar_t* programsFolder)
{
    return TestEnv::BinDir() + L"\\" + programsFolder + L"\\bin\\TnLsa.dll";
}

}  // namespace

TEST(FileMajorVersion, BothBuildsOfThePackageAreVersion11)
{
    EXPECT_EQ(FileMajorVersion(BuiltTnLsa(L"programs32")), 11u);
    EXPECT_EQ(FileMajorVersion(BuiltTnLsa(L"programs64")), 11u);
}

TEST(FileMajorVersion, AFileWithoutVersionResourceRaises)
{
    testsupport::TempDir dir;
    const std::wstring plain = dir.Join(L"plain.dll");
    testsupport::WriteFileBytes(plain, "no resources here");
    EXPECT_EQ(FailedCallOf(plain), L"GetFileVersionInfoSize()");
    EXPECT_EQ(FailedCallOf(dir.Join(L"missing.dll")), L"GetFileVersionInfoSize()");
}

TEST(FileMajorVersion, FailuresOfTheLaterCallsAreNamed)
{
    const std::wstring path = BuiltTnLsa(L"programs32");
    {
        ImportHook<decltype(&::GetFileVersionInfoW)> hook("GetFileVersionInfoW", &FailingGetFileVersionInfo);
        EXPECT_EQ(FailedCallOf(path), L"GetFileVersionInfo()");
    }
    {
        ImportHook<decltype(&::VerQueryValueW)> hook("VerQueryValueW", &FailingVerQueryValue);
        EXPECT_EQ(FailedCallOf(path), L"VerQueryValue()");
    }
}

TEST(FileMajorVersion, AFixedBlockShorterThan52BytesGivesVersion0)
{
    ImportHook<decltype(&::VerQueryValueW)> hook("VerQueryValueW", &FakeVerQueryValue);
    fakeInfo = VS_FIXEDFILEINFO{};
    fakeInfo.dwFileVersionMS = MAKELONG(3, 7);  // 7.3
    const struct {
        UINT size;
        DWORD version;
    } cases[] = {{0, 0}, {51, 0}, {52, 7}, {60, 7}};
    for (const auto& c : cases) {
        fakeInfoSize = c.size;
        EXPECT_EQ(FileMajorVersion(BuiltTnLsa(L"programs32")), c.version) << c.size << " bytes";
    }
}
