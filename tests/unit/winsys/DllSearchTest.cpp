// Every program restricts where DLLs loaded by name come from: the system folder where the system offers
// that, else at least not the current folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "winsys/DllSearch.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/ProcAddressSeam.h"

namespace {

std::vector<DWORD> defaultDirectoryCalls;
std::vector<std::wstring> dllDirectoryCalls;
// What the replaced SetDefaultDllDirectories answers; Restrict sets it anew on each call.
BOOL defaultDirectoriesResult = TRUE;

BOOL WINAPI RecordSetDefaultDllDirectories(DWORD flags)
{
    defaultDirectoryCalls.push_back(flags);
    // A failing system call also leaves an error code, so the replacement sets one too.
    if (!defaultDirectoriesResult)
        SetLastError(ERROR_INVALID_PARAMETER);
    return defaultDirectoriesResult;
}

BOOL WINAPI RecordSetDllDirectory(LPCWSTR folder)
{
    // Null and the empty string mean opposite things to SetDllDirectoryW: null restores the
    // default search, the empty string takes the current folder out of it. They are recorded
    // differently so that one cannot pass for the other.
    dllDirectoryCalls.push_back(folder ? folder : L"(null)");
    return TRUE;
}

enum class Offered
{
    Works,
    Fails,
    Missing
};

// Runs the restriction once with SetDefaultDllDirectories working, failing or absent. That
// function is looked up at run time and SetDllDirectoryW is imported, hence two kinds of seam.
TN_SEAM_CALL void Restrict(Offered offered)
{
    defaultDirectoryCalls.clear();
    dllDirectoryCalls.clear();
    defaultDirectoriesResult = offered == Offered::Works;
    testsupport::ImportHook<decltype(&::SetDllDirectoryW)> dllDirectory("SetDllDirectoryW", &RecordSetDllDirectory);
    testsupport::ProcAddressSeam lookups;
    if (offered == Offered::Missing)
        lookups.AnswerMissing("SetDefaultDllDirectories");
    else
        lookups.Answer("SetDefaultDllDirectories", &RecordSetDefaultDllDirectories);
    Ravix::RestrictDllSearchToSystemFolder();
}

} // namespace

TEST(DllSearch, TheSystemFolderOnlyWhereOfferedElseNotTheCurrentFolder)
{
    // A working SetDefaultDllDirectories must be the only call. If it fails, both calls are seen;
    // if it is absent, just SetDllDirectoryW with an empty string.
    const struct
    {
        Offered offered;
        std::vector<DWORD> defaultDirectories;
        std::vector<std::wstring> dllDirectory;
    } cases[] = {
        {Offered::Works, {LOAD_LIBRARY_SEARCH_SYSTEM32}, {}},
        {Offered::Fails, {LOAD_LIBRARY_SEARCH_SYSTEM32}, {L""}},
        {Offered::Missing, {}, {L""}},
    };
    for (const auto& c : cases)
    {
        Restrict(c.offered);
        EXPECT_EQ(defaultDirectoryCalls, c.defaultDirectories) << int(c.offered);
        EXPECT_EQ(dllDirectoryCalls, c.dllDirectory) << int(c.offered);
    }
}
