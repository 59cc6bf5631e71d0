/*
 * Decides whether a handle refers to a console, by a method chosen from the Windows version. From
 * Windows 8 on, it asks ntdll for the device type behind the handle; earlier, the handle's bits
 * are enough. The version and the function address are each found once through InterlockedOnce and
 * then only read, so calls from several threads are fine.
 */
#include "foundation/ConsoleHandle.h"
#include "foundation/InterlockedOnce.h"

namespace {

constexpr ULONG FileFsDeviceInformation = 4;
constexpr ULONG FileDeviceConsole = 0x50;

struct IoStatusBlock
{
    union
    {
        LONG Status;
        PVOID Pointer;
    };
    ULONG_PTR Information;
};

struct FileFsDeviceInformationRecord
{
    ULONG DeviceType;
    ULONG Characteristics;
};

using NtQueryVolumeInformationFileFn = LONG(NTAPI*)(HANDLE, IoStatusBlock*, PVOID, ULONG, ULONG);

volatile LONG g_versionState = 0;
bool g_isWindows8OrLater = false;

volatile LONG g_lookupState = 0;
NtQueryVolumeInformationFileFn g_ntQueryVolumeInformationFile = nullptr;

bool IsWindows8OrLater()
{
    InterlockedOnce(g_versionState, [] {
        OSVERSIONINFOEXW version = {};
        version.dwOSVersionInfoSize = sizeof(version);
        version.dwMajorVersion = 6;
        version.dwMinorVersion = 2;
        ULONGLONG condition = 0;
        condition = VerSetConditionMask(condition, VER_MAJORVERSION, VER_GREATER_EQUAL);
        condition = VerSetConditionMask(condition, VER_MINORVERSION, VER_GREATER_EQUAL);
        // Major and minor are compared as one version: 10.0 passes against 6.2, although its minor
        // number is lower.
        g_isWindows8OrLater = VerifyVersionInfoW(&version, VER_MAJORVERSION | VER_MINORVERSION, condition) != FALSE;
    });
    return g_isWindows8OrLater;
}

NtQueryVolumeInformationFileFn NtQueryVolumeInformationFile()
{
    InterlockedOnce(g_lookupState, [] {
        // ntdll is loaded in every Win32 process, so no reference is taken or released.
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        if (ntdll)
            g_ntQueryVolumeInformationFile = reinterpret_cast<NtQueryVolumeInformationFileFn>(
                reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryVolumeInformationFile")));
    });
    return g_ntQueryVolumeInformationFile;
}

bool IsConsoleDevice(HANDLE handle)
{
    NtQueryVolumeInformationFileFn query = NtQueryVolumeInformationFile();
    // Without the function the device type is unknown, and the handle counts as no console.
    if (!query)
        return false;
    IoStatusBlock status = {};
    FileFsDeviceInformationRecord device = {};
    const LONG result = query(handle, &status, &device, sizeof(device), FileFsDeviceInformation);
    // A negative NTSTATUS is an error, in which case the record is not used.
    return result >= 0 && device.DeviceType == FileDeviceConsole;
}

} // namespace

bool IsConsoleHandle(HANDLE handle)
{
    if (IsWindows8OrLater())
        return IsConsoleDevice(handle);
    // The mask wants both low bits set and bit 28 clear: 0x7 gives 3 and passes, while
    // INVALID_HANDLE_VALUE gives 0x10000003 and does not.
    return (reinterpret_cast<ULONG_PTR>(handle) & 0x10000003) == 3;
}
