#include "upgrade/CopyUninstallerToTemp.h"

#include <windows.h>
#include <cstdlib>
#include <ctime>

#include "foundation/WException.h"
#include "InstallLib/InstallTargets.h"
#include "InstallLib/PackageFileNames.h"
#include "winsys/WinSecurity.h"
#include "InstallLib/WriteFilesFromLzmaStream.h"
#include "winsys/DeleteOnReboot.h"
#include "winsys/Path.h"

namespace
{
constexpr DWORD TempPathBufferSize = 265;
constexpr int MaxNameAttempts = 101;
constexpr DWORD UninstallerGroup = 1;

std::wstring TempPath()
{
    wchar_t buffer[TempPathBufferSize] = {};
    const DWORD length = GetTempPathW(TempPathBufferSize, buffer);
    if (length == 0)
        throw SystemError(std::wstring(CopyUninstallerToTempText::TempPathFailed), GetLastError());
    return std::wstring(buffer, length);
}

std::wstring RandomDirName()
{
    static constexpr wchar_t Digits[] = L"0123456789ABCDEF";
    const unsigned value = static_cast<unsigned>(std::rand()) % 0xFFFF;
    std::wstring name(CopyUninstallerToTempText::DirNamePrefix);
    for (int shift = 12; shift >= 0; shift -= 4)
        name += Digits[(value >> shift) & 0xF];
    return name;
}

[[noreturn]] void RaiseCreateDirFailed(const std::wstring& dir, DWORD code)
{
    throw SystemError(std::wstring(CopyUninstallerToTempText::CreateDirFailed) + dir +
                          std::wstring(CopyUninstallerToTempText::CreateDirFailedEnd),
                      code);
}

// A new uniquely named folder that only its creator, Administrators and LocalSystem may use.
std::wstring CreateProtectedTempDir()
{
    ExplicitAccessList entries;
    entries.Add(CreatorOwnerSid(), FILE_ALL_ACCESS);
    entries.Add(AdministratorsSid(), FILE_ALL_ACCESS);
    entries.Add(LocalSystemSid(), FILE_ALL_ACCESS);
    const ProtectedDaclDescriptor descriptor(entries);
    SECURITY_ATTRIBUTES attributes = descriptor.Attributes();

    std::srand(static_cast<unsigned>(static_cast<unsigned long long>(_time64(nullptr)) + GetCurrentProcessId()));
    const std::wstring temp = TempPath();
    std::wstring dir;
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt)
    {
        dir = JoinPath(temp, RandomDirName());
        if (CreateDirectoryW(dir.c_str(), &attributes))
            return dir;
        const DWORD code = GetLastError();
        if (code != ERROR_ALREADY_EXISTS)
            RaiseCreateDirFailed(dir, code);
    }
    RaiseCreateDirFailed(dir, ERROR_ALREADY_EXISTS);
}
}

TempUninstaller CopyUninstallerToTemp()
{
    TempUninstaller copy;
    copy.tempDir = CreateProtectedTempDir();
    copy.uninstallerPath = JoinPath(copy.tempDir, PackageFileName::Uninstaller);
    try
    {
        WriteFilesFromLzmaStream extraction;
        extraction.Extract(InstallTargets{copy.tempDir, copy.uninstallerPath, {}, {}}, UninstallerGroup);
        extraction.Commit();
    }
    catch (const WException& e)
    {
        throw WStrException(std::wstring(CopyUninstallerToTempText::CopyFailed) +
                            std::wstring(PackageFileName::Uninstaller) +
                            std::wstring(CopyUninstallerToTempText::CopyFailedEnd) + std::wstring(e.Description()));
    }
    Ravix::ScheduleDeleteOnReboot(copy.uninstallerPath);
    return copy;
}
