/*
 * Checks how a volume root is found, for a given path, for null and from the text of a full path,
 * and how volume flags are read. The first tests ask the real system about drive C and the current
 * directory. The last one replaces the system functions with failing ones and expects a
 * SystemError that carries the call's name and error code.
 */
#include "foundation/WException.h"
#include "winsys/Volume.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/ProcAddressSeam.h"

#include <gtest/gtest.h>

using namespace Ravix;

TEST(Volume, RootOfAPathOnDriveC)
{
    EXPECT_EQ(L"C:\\", VolumeRootOf(L"C:\\windows\\system32"));
}

TEST(Volume, NullMeansTheCurrentDirectory)
{
    wchar_t current[MAX_PATH];
    ASSERT_NE(0u, GetCurrentDirectoryW(MAX_PATH, current));
    const std::wstring root = VolumeRootOf(nullptr);
    EXPECT_EQ(root, VolumeRootOf(current));
    // Only the first root.size() characters are compared, without regard to case: the root has to
    // be the beginning of the current directory.
    EXPECT_EQ(0, _wcsnicmp(root.c_str(), current, root.size()));
}

TEST(Volume, DriveCKeepsAccessLists)
{
    EXPECT_NE(0u, VolumeFlagsOf(L"C:\\windows") & FILE_PERSISTENT_ACLS);
}

TEST(Volume, RootFromTheTextOfAFullPath)
{
    // A share root ends in a backslash whether or not the path had one, "d:" gains one and keeps
    // its lower case, and a relative path yields an empty root.
    struct Case
    {
        const wchar_t* path;
        const wchar_t* root;
    } cases[] = {
        {L"\\\\srv\\share\\dir\\file", L"\\\\srv\\share\\"},
        {L"\\\\srv\\share", L"\\\\srv\\share\\"},
        {L"\\\\srv\\share\\", L"\\\\srv\\share\\"},
        {L"C:\\dir\\file", L"C:\\"},
        {L"d:", L"d:\\"},
        {L"relative\\x", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.root, VolumeRootFromFullPath(c.path));
}

namespace {

BOOL WINAPI FailVolumePath(LPCWSTR, LPWSTR, DWORD)
{
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
}

BOOL WINAPI FailVolumeInformation(LPCWSTR, LPWSTR, DWORD, LPDWORD, LPDWORD, LPDWORD, LPWSTR, DWORD)
{
    SetLastError(ERROR_NOT_READY);
    return FALSE;
}

} // namespace

TEST(Volume, FailuresRaiseSystemErrors)
{
    {
        testsupport::ProcAddressSeam seam;
        seam.Answer("GetVolumePathNameW", &FailVolumePath);
        try
        {
            VolumeRootOf(L"C:\\x");
            // FAIL() records the failure and returns from the test, so this line is reached only
            // when nothing was thrown.
            FAIL() << "no exception";
        }
        catch (const SystemError& e)
        {
            EXPECT_EQ(L"GetVolumePathNameW()", e.CallName());
            EXPECT_EQ(DWORD(ERROR_PATH_NOT_FOUND), e.Code());
        }
    }
    testsupport::ImportHook<decltype(&::GetVolumeInformationW)> hook("GetVolumeInformationW", &FailVolumeInformation);
    try
    {
        VolumeFlagsOf(L"C:\\x");
        FAIL() << "no exception";
    }
    catch (const SystemError& e)
    {
        EXPECT_EQ(L"GetVolumeInformationW()", e.CallName());
        EXPECT_EQ(DWORD(ERROR_NOT_READY), e.Code());
    }
}
