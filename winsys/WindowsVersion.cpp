/*
 * Obtains the Windows version from the first of three calls that answers, and keeps it for the
 * process.
 */
#include "winsys/WindowsVersion.h"

namespace {

constexpr DWORD GetVersionWin9xBit = 0x80000000;

bool ReadWith(OSVERSIONINFOW& info, WindowsVersion& version)
{
    if (!GetVersionExW(&info))
        return false;
    version = {info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion};
    return true;
}

} // namespace

WindowsVersion ReadWindowsVersion()
{
    WindowsVersion version{};
    OSVERSIONINFOEXW extended{};
    extended.dwOSVersionInfoSize = sizeof extended;
    if (ReadWith(reinterpret_cast<OSVERSIONINFOW&>(extended), version))
        return version;
    // GetVersionExW checks the size field, so a system that rejects the extended record may still
    // accept this one.
    OSVERSIONINFOW plain{};
    plain.dwOSVersionInfoSize = sizeof plain;
    if (ReadWith(plain, version))
        return version;
    const DWORD packed = GetVersion();
    version.platform = (packed & GetVersionWin9xBit) ? VER_PLATFORM_WIN32_WINDOWS : VER_PLATFORM_WIN32_NT;
    // Major is the low byte and minor the next: 0x0105 gives 5 and 1.
    version.major = packed & 0xFF;
    version.minor = (packed >> 8) & 0xFF;
    return version;
}

const WindowsVersion& CurrentWindowsVersion()
{
    static const WindowsVersion version = ReadWindowsVersion();
    return version;
}

bool IsAtLeast(const WindowsVersion& version, DWORD platform, DWORD major, DWORD minor)
{
    // The first differing field decides: 6.0 passes for 5.1 despite its lower minor.
    if (version.platform != platform)
        return version.platform > platform;
    if (version.major != major)
        return version.major > major;
    return version.minor >= minor;
}
