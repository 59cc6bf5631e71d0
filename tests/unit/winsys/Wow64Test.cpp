/*
 * Checks WOW64 detection, the scope that turns file system redirection off, and the Kernel32
 * wrappers both with and without the underlying functions. Expected values depend on whether the
 * Wine prefix is 64-bit, as the test program itself is a 32-bit one. The redirection test creates
 * a file through the system directory and then looks for it through the Z: drive, which shows the
 * real folder it landed in. The missing-function test makes the lookups fail and checks the
 * fallback results and error codes.
 */
#include "winsys/Kernel32Functions.h"
#include "winsys/Path.h"
#include "winsys/Wow64.h"
#include "testsupport/ProcAddressSeam.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestEnv.h"

#include <gtest/gtest.h>

using namespace Ravix;

namespace {

// True for files and folders alike; any failure to read the attributes counts as not existing.
bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A folder of the prefix's drive_c\windows as seen through the Z: drive, where no redirection applies.
std::wstring PrefixWindowsFolder(const wchar_t* name)
{
    std::wstring linux = testsupport::TestEnv::PrefixLinuxPath();
    for (wchar_t& c : linux)
        if (c == L'/')
            c = L'\\';
    return JoinPath(L"Z:" + linux, JoinPath(L"drive_c\\windows", name));
}

// The process id keeps test processes that run at the same time from using the same file.
std::wstring UniqueFileName()
{
    return L"TnWinsysTest-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
}

} // namespace

TEST(Wow64, ProcessRunsUnderWow64OnlyInThe64BitPrefix)
{
    EXPECT_EQ(testsupport::TestEnv::Is64BitPrefix(), IsWow64());
}

TEST(Wow64, RedirectionOffPutsAFileIntoTheNativeSystemDirectory)
{
    wchar_t system[MAX_PATH];
    ASSERT_NE(0u, GetSystemDirectoryW(system, MAX_PATH));
    const std::wstring name = UniqueFileName();
    const std::wstring path = JoinPath(system, name);
    const std::wstring native = JoinPath(PrefixWindowsFolder(L"system32"), name);
    const std::wstring wow = JoinPath(PrefixWindowsFolder(L"syswow64"), name);
    // Declared outside the scope because it is checked only after redirection is back on and the
    // files are gone.
    bool wasOff = false;
    {
        Wow64FsRedirectionOff off;
        wasOff = off.IsOff();
        // CREATE_NEW fails if the file is already there, so a leftover cannot pass for the file
        // made here.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        CloseHandle(file);
    }
    // All three lookups come before the deletes, and the checks wait until after the cleanup.
    const bool inNative = Exists(native);
    const bool inWow = Exists(wow);
    const bool visibleRedirected = Exists(path);
    // Both places are cleared through Z:, so the file goes away even if it landed in the wrong
    // folder.
    DeleteFileW(native.c_str());
    DeleteFileW(wow.c_str());

    EXPECT_EQ(testsupport::TestEnv::Is64BitPrefix(), wasOff);
    EXPECT_TRUE(inNative);
    EXPECT_FALSE(inWow);
    // Redirection is back on after the scope: System32 means SysWOW64 again in the 64-bit prefix.
    EXPECT_EQ(!testsupport::TestEnv::Is64BitPrefix(), visibleRedirected);
}

namespace {

// Shared with the fake below, which has no other way to report; the test sets it to zero before
// use.
int systemInfoCalls;
void WINAPI CountSystemInfo(LPSYSTEM_INFO info)
{
    ++systemInfoCalls;
    ZeroMemory(info, sizeof *info);
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
}

} // namespace

TEST(Kernel32Functions, MissingFunctionsBehaveAsOn32BitWindows)
{
    testsupport::ProcAddressSeam seam;
    for (const char* name : {"IsWow64Process", "GetSystemWow64DirectoryW", "Wow64DisableWow64FsRedirection",
                             "Wow64RevertWow64FsRedirection", "GetNativeSystemInfo"})
        seam.AnswerMissing(name);

    // The odd error value shows that a successful call leaves the last error alone, and starting
    // with TRUE shows that the wrapper really writes FALSE.
    SetLastError(1234);
    BOOL wow64 = TRUE;
    EXPECT_TRUE(Kernel32::IsWow64Process(GetCurrentProcess(), &wow64));
    EXPECT_FALSE(wow64);
    EXPECT_EQ(1234u, GetLastError());
    // Even without the system function, a null result pointer is refused with its own error code.
    EXPECT_FALSE(Kernel32::IsWow64Process(GetCurrentProcess(), nullptr));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_FALSE(IsWow64());

    wchar_t buffer[MAX_PATH];
    EXPECT_EQ(0u, Kernel32::GetSystemWow64DirectoryW(buffer));
    EXPECT_EQ(DWORD(ERROR_CALL_NOT_IMPLEMENTED), GetLastError());
    void* old = nullptr;
    EXPECT_FALSE(Kernel32::Wow64DisableWow64FsRedirection(&old));
    EXPECT_EQ(DWORD(ERROR_CALL_NOT_IMPLEMENTED), GetLastError());
    EXPECT_FALSE(Kernel32::Wow64RevertWow64FsRedirection(old));
    EXPECT_EQ(DWORD(ERROR_CALL_NOT_IMPLEMENTED), GetLastError());
    {
        // With the function missing, the scope object can still be created and destroyed; it just
        // reports that redirection was not turned off.
        Wow64FsRedirectionOff off;
        EXPECT_FALSE(off.IsOff());
    }

    systemInfoCalls = 0;
    // Without GetNativeSystemInfo the wrapper has to fall back on GetSystemInfo, exactly once and
    // with the same record.
    testsupport::ImportHook<decltype(&::GetSystemInfo)> hook("GetSystemInfo", &CountSystemInfo);
    SYSTEM_INFO info;
    Kernel32::GetNativeSystemInfo(&info);
    EXPECT_EQ(1, systemInfoCalls);
    EXPECT_EQ(PROCESSOR_ARCHITECTURE_INTEL, info.wProcessorArchitecture);
}

TEST(Kernel32Functions, PresentFunctionsAreCalled)
{
    SYSTEM_INFO info;
    Kernel32::GetNativeSystemInfo(&info);
    EXPECT_EQ(testsupport::TestEnv::Is64BitPrefix() ? PROCESSOR_ARCHITECTURE_AMD64 : PROCESSOR_ARCHITECTURE_INTEL,
              info.wProcessorArchitecture);
    wchar_t buffer[MAX_PATH] = {};
    // The length leaves out the terminator, so it can build the string directly; a 32-bit prefix
    // has no such directory and yields 0.
    const UINT length = Kernel32::GetSystemWow64DirectoryW(buffer);
    if (testsupport::TestEnv::Is64BitPrefix())
        EXPECT_EQ(0, _wcsicmp(L"syswow64", SplitPath(std::wstring(buffer, length)).lastComponent.c_str()));
    else
        EXPECT_EQ(0u, length);
}
