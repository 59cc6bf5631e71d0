/*
 * Checks how the DLL loader classes turn a library name and flags into a LoadLibraryExW call, and
 * how they report a library or function that cannot be found. RecordLoad takes the place of that
 * import, notes path and flags in loads, and passes the call on through realLoad, so the libraries
 * really are loaded. A test that installs the hook has to set realLoad before the first load and
 * empty loads before it counts. The tests without the hook work on real system DLLs, and the last
 * one reads the output of a separate 64-bit program.
 */
#include "foundation/Assert.h"
#include "foundation/WException.h"
#include "winsys/Path.h"
#include "winsys/RichEditDll.h"
#include "winsys/SystemDlls.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/ProcAddressSeam.h"
#include "testsupport/ProcessRunner.h"
#include "testsupport/TestEnv.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Ravix;

namespace {

struct LoadCall
{
    // Copied into a string of its own, so that the record stays valid after the caller's buffer is
    // gone.
    std::wstring path;
    DWORD flags;
};
std::vector<LoadCall> loads;
// Null until a test takes it from its hook; RecordLoad calls through it unchecked, so the
// assignment must come before any loader is built.
decltype(&::LoadLibraryExW) realLoad;

HMODULE WINAPI RecordLoad(LPCWSTR path, HANDLE file, DWORD flags)
{
    loads.push_back({path, flags});
    return realLoad(path, file, flags);
}

std::wstring WindowsFolder(const wchar_t* name)
{
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    return JoinPath(windows, name);
}

// Folder of the 32-bit system DLLs: SysWOW64 in a 64-bit prefix, System32 in a 32-bit one.
std::wstring SystemDllFolder()
{
    return WindowsFolder(testsupport::TestEnv::Is64BitPrefix() ? L"SysWOW64" : L"System32");
}

// Windows file names ignore case, and the system may spell a folder differently from the tests,
// system32 for System32 for instance.
bool SamePath(const std::wstring& a, const std::wstring& b)
{
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

} // namespace

TEST(DllLoader, LoadersUseTheirNamesFlagsAndTheSystemDllFolder)
{
    testsupport::ImportHook<decltype(&::LoadLibraryExW)> hook("LoadLibraryExW", &RecordLoad);
    realLoad = hook.Original();
    struct Case
    {
        const char* loader;
        // Wrapped in a function so that the load happens after loads is cleared, not while the
        // table is built. The DelayLoad functions hand out one object per process, so their cases
        // see a load only if nothing in the process has asked for that object earlier.
        std::function<bool()> load;
        std::wstring path;
        // The flags LoadLibraryExW must receive, not those given to the loader: loader flags 6
        // become a full path with LOAD_WITH_ALTERED_SEARCH_PATH, while 0 passes the bare name on
        // with 0.
        DWORD flags;
    } cases[] = {
        {"Kernel32Dll", [] { return Kernel32Dll().IsLoaded(); }, JoinPath(SystemDllFolder(), L"Kernel32.dll"),
         LOAD_WITH_ALTERED_SEARCH_PATH},
        {"Shell32Dll", [] { return Shell32Dll().IsLoaded(); }, JoinPath(SystemDllFolder(), L"shell32.dll"),
         LOAD_WITH_ALTERED_SEARCH_PATH},
        {"Advapi32 flags", [] { return DllLoader(L"Advapi32.dll", 6).IsLoaded(); },
         JoinPath(SystemDllFolder(), L"Advapi32.dll"), LOAD_WITH_ALTERED_SEARCH_PATH},
        {"plain", [] { return DllLoader(L"RICHED20.DLL", 0).IsLoaded(); }, L"RICHED20.DLL", 0},
        // The installer window's library must not be found in the folder the installer was started from.
        {"LoadRichEditDll", [] { return LoadRichEditDll().IsLoaded(); }, JoinPath(SystemDllFolder(), L"RICHED20.DLL"),
         LOAD_WITH_ALTERED_SEARCH_PATH},
        {"DelayLoadVersionDll", [] { return DelayLoadVersionDll().IsLoaded(); },
         JoinPath(SystemDllFolder(), L"version.dll"), LOAD_WITH_ALTERED_SEARCH_PATH},
        {"DelayLoadSecur32Dll", [] { return DelayLoadSecur32Dll().IsLoaded(); },
         JoinPath(SystemDllFolder(), L"Secur32.dll"), LOAD_WITH_ALTERED_SEARCH_PATH},
    };
    for (const Case& c : cases)
    {
        loads.clear();
        EXPECT_TRUE(c.load()) << c.loader;
        // Stops the test on a wrong count, since loads[0] is read next. Exactly one call also
        // rules out a second try under another path.
        ASSERT_EQ(1u, loads.size()) << c.loader;
        EXPECT_TRUE(SamePath(c.path, loads[0].path)) << c.loader;
        EXPECT_EQ(c.flags, loads[0].flags) << c.loader;
    }
}

TEST(DllLoader, WithoutSysWow64TheSystem32FolderIsUsed)
{
    testsupport::ProcAddressSeam seam;
    // The lookup of this function fails, as on a system that does not have it. The seam must be in
    // place before the loader is built, because the constructor already works out the folder and
    // loads.
    seam.AnswerMissing("GetSystemWow64DirectoryW");
    testsupport::ImportHook<decltype(&::LoadLibraryExW)> hook("LoadLibraryExW", &RecordLoad);
    realLoad = hook.Original();
    loads.clear();
    Kernel32Dll kernel32;
    ASSERT_EQ(1u, loads.size());
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_TRUE(SamePath(JoinPath(system, L"Kernel32.dll"), loads[0].path));
}

TEST(DllLoader, MissingLibraryRaisesUnlessNoThrowLoad)
{
    // With NoThrowLoad a failed load leaves an empty loader behind, and a lookup in it gives null
    // instead of raising.
    DllLoader quiet(L"TnNoSuchLibrary.dll",
                    DllLoader::NoThrowLoad | DllLoader::AlteredSearchPath | DllLoader::FromSystemDirectory);
    EXPECT_FALSE(quiet.IsLoaded());
    EXPECT_EQ(nullptr, quiet.GetProcAddressOrNull("CreateTransaction"));
    try
    {
        DllLoader loud(L"TnNoSuchLibrary.dll", DllLoader::AlteredSearchPath | DllLoader::FromSystemDirectory);
        FAIL() << "no exception";
    }
    catch (const SystemError& e)
    {
        // The call name carries the full path that was tried, such as
        // LoadLibraryEx(C:\windows\SysWOW64\TnNoSuchLibrary.dll) in a 64-bit prefix, so the
        // message shows where the library was expected.
        EXPECT_TRUE(
            SamePath(L"LoadLibraryEx(" + JoinPath(SystemDllFolder(), L"TnNoSuchLibrary.dll") + L")", e.CallName()))
            << std::wstring(e.Description()).c_str();
        EXPECT_EQ(DWORD(ERROR_MOD_NOT_FOUND), e.Code());
    }
}

TEST(DllLoader, MissingFunctionRaisesSystemErrorNamingIt)
{
    Kernel32Dll kernel32;
    EXPECT_NE(nullptr, kernel32.GetProcAddressOrRaise("GetVolumePathNameW"));
    EXPECT_EQ(nullptr, kernel32.GetProcAddressOrNull("TnNoSuchFunction"));
    try
    {
        kernel32.GetProcAddressOrRaise("TnNoSuchFunction");
        FAIL() << "no exception";
    }
    catch (const SystemError& e)
    {
        EXPECT_EQ(L"GetProcAddress(TnNoSuchFunction)", e.CallName());
        EXPECT_EQ(DWORD(ERROR_PROC_NOT_FOUND), e.Code());
    }
    // The function name is one that was found above, so here it is the loader without a module
    // that makes the lookup raise.
    DllLoader empty;
    EXPECT_THROW(empty.GetProcAddressOrRaise("GetVolumePathNameW"), SystemError);
}

TEST(DllLoader, FreeReleasesTheModule)
{
    // The failed quiet load leaves the loader empty, and only an empty loader accepts Load; a full
    // one asserts.
    DllLoader loader(L"TnNoSuchLibrary.dll", DllLoader::NoThrowLoad);
    loader.Load(L"Advapi32.dll", 6);
    EXPECT_TRUE(loader.IsLoaded());
    loader.Free();
    EXPECT_FALSE(loader.IsLoaded());
}

TEST(DllLoader, DelayLoadedLibrariesAreProcessWideSingletons)
{
    EXPECT_EQ(&DelayLoadAdvapi32Dll(), &DelayLoadAdvapi32Dll());
    EXPECT_TRUE(DelayLoadAdvapi32Dll().IsLoaded());
    EXPECT_EQ(&DelayLoadKtmW32Dll(), &DelayLoadKtmW32Dll());
    // Built directly, these classes raise; their one instance is reached through the DelayLoad
    // function.
    EXPECT_THROW(Advapi32Dll(), IncorrectInstantiation);
    EXPECT_THROW(KtmW32Dll(), IncorrectInstantiation);
    EXPECT_EQ(&DelayLoadVersionDll(), &DelayLoadVersionDll());
    EXPECT_NE(nullptr, DelayLoadVersionDll().GetProcAddressOrNull("GetFileVersionInfoW"));
    EXPECT_NE(nullptr, DelayLoadSecur32Dll().GetProcAddressOrNull("LsaConnectUntrusted"));
    EXPECT_NE(nullptr, DelayLoadCrypt32Dll().GetProcAddressOrNull("CryptBinaryToStringA"));
    EXPECT_THROW(VersionDll(), IncorrectInstantiation);
}

TEST(DllLoader, LoadingIntoAFullLoaderIsAnAssertion)
{
    DllLoader loader(L"Advapi32.dll", 6);
    EXPECT_THROW(loader.Load(L"Kernel32.dll", 6), AssertionFailed);
    // The refused second load must not cost the loader the module it already holds.
    EXPECT_TRUE(loader.IsLoaded());
}

// The 64-bit build's own system DLLs are in System32; SysWOW64 holds the 32-bit ones, which a 64-bit process
// cannot load.
TEST(DllLoader, The64BitBuildUsesThe64BitSystemFolder)
{
    if (!testsupport::TestEnv::Is64BitPrefix())
        GTEST_SKIP() << "no 64-bit programs in a 32-bit prefix";
    const std::wstring probe = testsupport::TestEnv::BinDir() + L"\\testprograms64\\bin\\tn-system-dlls64.exe";
    const testsupport::ProcessResult run = testsupport::RunCaptured(testsupport::QuoteArgument(probe));
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    const std::vector<std::wstring> lines = testsupport::AnsiLines(run.output);
    // The probe prints two lines, the folder it uses and whether its load worked; both are indexed
    // below, so another count ends the test here.
    ASSERT_EQ(lines.size(), 2u) << run.output;
    EXPECT_TRUE(SamePath(lines[0], L"folder: " + WindowsFolder(L"System32"))) << run.output;
    EXPECT_EQ(lines[1], L"loaded: yes");
}
