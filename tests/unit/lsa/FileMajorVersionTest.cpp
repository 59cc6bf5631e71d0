// The major file version: from real version resources, and the fixed block's size rule through the seam.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/WException.h"
#include "InstallLib/FileMajorVersion.h"
#include "testsupport/ProcAddressSeam.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestEnv.h"

using testsupport::ProcAddressSeam;
using testsupport::TestEnv;

namespace {

// Checks FileMajorVersion with built DLLs, with files that have no version resource, and with
// version functions replaced through the seam. FailureOf turns a raised SystemError into a call
// name and a code, which lets a test tell at which step the query stopped. The fake query hands
// out the global fakeInfo with the length in fakeInfoSize, so both are set before the call.
struct Failure
{
    std::wstring call; // "" when the call returns
    DWORD code = 0;
};

// Catches SystemError only, so an exception of another kind reaches GoogleTest and fails the test.
// The version is dropped; an empty call name stands for success.
Failure FailureOf(const std::wstring& path)
{
    try
    {
        FileMajorVersion(path);
    }
    catch (const SystemError& error)
    {
        return {error.CallName(), error.Code()};
    }
    return {};
}

// The call name of the SystemError the call raises, or "" when it returns.
std::wstring FailedCallOf(const std::wstring& path)
{
    return FailureOf(path).call;
}

VS_FIXEDFILEINFO fakeInfo;
UINT fakeInfoSize = 0;

// Answers the root block alone, where the fixed information lives. The size and data calls before
// it still run on the real DLL.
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

} // namespace

TEST(FileMajorVersion, BothBuildsOfThePackageAreVersion11)
{
    EXPECT_EQ(FileMajorVersion(BuiltTnLsa(L"programs32")), 11u);
    EXPECT_EQ(FileMajorVersion(BuiltTnLsa(L"programs64")), 11u);
}

// A file without resources and a file that does not exist both stop at the size query, the first
// of the three calls.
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
        ProcAddressSeam seam;
        seam.Answer("GetFileVersionInfoW", &FailingGetFileVersionInfo);
        EXPECT_EQ(FailedCallOf(path), L"GetFileVersionInfo()");
    }
    {
        ProcAddressSeam seam;
        seam.Answer("VerQueryValueW", &FailingVerQueryValue);
        EXPECT_EQ(FailedCallOf(path), L"VerQueryValue()");
    }
}

TEST(FileMajorVersion, AFunctionMissingFromTheLibraryFailsAsThatCall)
{
    const std::wstring path = BuiltTnLsa(L"programs32");
    const struct
    {
        const char* function;
        const wchar_t* call;
    } cases[] = {
        {"GetFileVersionInfoSizeW", L"GetFileVersionInfoSize()"},
        {"GetFileVersionInfoW", L"GetFileVersionInfo()"},
        {"VerQueryValueW", L"VerQueryValue()"},
    };
    for (const auto& c : cases)
    {
        ProcAddressSeam seam;
        seam.AnswerMissing(c.function);
        const Failure failure = FailureOf(path);
        EXPECT_EQ(failure.call, c.call) << c.function;
        // The code separates a function that could not be found from one that ran and failed.
        EXPECT_EQ(failure.code, static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << c.function;
    }
}

// MAKELONG(3, 7) puts 7 in the high word, which is the major version. A block of 51 bytes gives 0
// although the data is there, 52 bytes give 7, and a longer block of 60 is accepted too.
TEST(FileMajorVersion, AFixedBlockShorterThan52BytesGivesVersion0)
{
    ProcAddressSeam seam;
    seam.Answer("VerQueryValueW", &FakeVerQueryValue);
    fakeInfo = VS_FIXEDFILEINFO{};
    fakeInfo.dwFileVersionMS = MAKELONG(3, 7); // 7.3
    const struct
    {
        UINT size;
        DWORD version;
    } cases[] = {{0, 0}, {51, 0}, {52, 7}, {60, 7}};
    for (const auto& c : cases)
    {
        fakeInfoSize = c.size;
        EXPECT_EQ(FileMajorVersion(BuiltTnLsa(L"programs32")), c.version) << c.size << " bytes";
    }
}
