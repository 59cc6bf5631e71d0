/*
 * Finds the root of the volume a path lies on and reads that volume's flags. From Windows NT 5.0
 * on the system finds the root, mounted folders included; on older systems the path is made
 * absolute and the root is cut from its text.
 */
#include "winsys/Volume.h"
#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "winsys/SystemDlls.h"
#include "winsys/WindowsVersion.h"

namespace Ravix {

namespace {

constexpr DWORD VolumePathBufferLength = 264;

using GetVolumePathNameWFunction = BOOL(WINAPI*)(LPCWSTR, LPWSTR, DWORD);

} // namespace

std::wstring VolumeRootFromFullPath(std::wstring_view fullPath)
{
    if (fullPath.size() >= 2 && fullPath[1] == L':')
        return std::wstring(fullPath.substr(0, 2)) + L'\\';
    if (fullPath.size() < 2 || fullPath[0] != L'\\' || fullPath[1] != L'\\')
        return {};
    const size_t serverEnd = fullPath.find(L'\\', 2);
    if (serverEnd == std::wstring_view::npos)
        return std::wstring(fullPath) + L'\\';
    // In \\srv\share\dir the server ends at index 5 and the share at index 11, so 12 characters
    // are kept, the last backslash included.
    const size_t shareEnd = fullPath.find(L'\\', serverEnd + 1);
    if (shareEnd == std::wstring_view::npos)
        return std::wstring(fullPath) + L'\\';
    return std::wstring(fullPath.substr(0, shareEnd + 1));
}

std::wstring VolumeRootOf(const wchar_t* path)
{
    if (!path)
        path = L".";
    wchar_t buffer[VolumePathBufferLength] = {};
    if (IsAtLeast(CurrentWindowsVersion(), VER_PLATFORM_WIN32_NT, 5, 0))
    {
        Kernel32Dll kernel32;
        const auto getVolumePathName = kernel32.GetFunctionOrRaise<GetVolumePathNameWFunction>("GetVolumePathNameW");
        if (!getVolumePathName(path, buffer, VolumePathBufferLength))
            throw SystemError(GetVolumePathNameWCall, GetLastError());
        return buffer;
    }
    const DWORD length = GetFullPathNameW(path, VolumePathBufferLength, buffer, nullptr);
    // For a buffer that is too small GetFullPathNameW returns the size needed, not 0, so that case
    // is given an error code of its own.
    if (length == 0 || length >= VolumePathBufferLength)
        throw SystemError(GetFullPathNameWCall, length == 0 ? GetLastError() : ERROR_INSUFFICIENT_BUFFER);
    return VolumeRootFromFullPath(buffer);
}

DWORD VolumeFlagsOf(const wchar_t* path)
{
    const std::wstring root = VolumeRootOf(path);
    DWORD flags = 0;
    if (!GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
        throw SystemError(GetVolumeInformationWCall, GetLastError());
    return flags;
}

} // namespace Ravix
