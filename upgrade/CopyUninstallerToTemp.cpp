#include "upgrade/CopyUninstallerToTemp.h"

#include <windows.h>
#include <cstdlib>
#include <ctime>

#include "foundation/WException.h"
#include "InstallLib/InstallTargets.h"
#include "core/PackageFileNames.h"
#include "winsys/WinSecurity.h"
#include "InstallLib/WriteFilesFromLzmaStream.h"
#include "winsys/DeleteOnReboot.h"
#include "winsys/ProtectedTempFolder.h"
#include "winsys/Path.h"

namespace {
constexpr int MaxNameAttempts = 101;
constexpr DWORD UninstallerGroup = 1;

std::wstring RandomDirName()
{
    static constexpr wchar_t Digits[] = L"0123456789ABCDEF";
    const unsigned value = static_cast<unsigned>(std::rand()) % 0xFFFF;
    std::wstring name(CopyUninstallerToTempText::DirNamePrefix);
    for (int shift = 12; shift >= 0; shift -= 4)
        name += Digits[(value >> shift) & 0xF];
    return name;
}
} // namespace

TempUninstaller CopyUninstallerToTemp()
{
    TempUninstaller copy;
    std::srand(static_cast<unsigned>(static_cast<unsigned long long>(_time64(nullptr)) + GetCurrentProcessId()));
    copy.tempDir = CreateProtectedTempFolder(RandomDirName, MaxNameAttempts);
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
    Ravix::ScheduleDeleteOnReboot(copy.tempDir);
    return copy;
}
