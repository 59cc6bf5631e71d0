/*
 * Unpacks the package's uninstaller into a new protected temporary folder and hands back both
 * paths. The folder is made first, the file is extracted and committed into it, and then both are
 * queued for deletion at the next restart. When the extraction raises a WException, it leaves as a
 * WStrException that names the uninstaller, and nothing has been queued.
 */
#include "upgrade/CopyUninstallerToTemp.h"

#include <windows.h>

#include "foundation/WException.h"
#include "winsys/DeleteOnReboot.h"
#include "winsys/Path.h"
#include "winsys/ProtectedTempFolder.h"
#include "winsys/WinSecurity.h"
#include "core/PackageFileNames.h"
#include "core/RunJournal.h"
#include "InstallLib/InstallTargets.h"
#include "InstallLib/WriteFilesFromLzmaStream.h"

namespace {
constexpr DWORD UninstallerGroup = 1;
} // namespace

TempUninstaller CopyUninstallerToTemp()
{
    TempUninstaller copy;
    copy.tempDir = CreateProtectedTempFolder([] { return RandomFolderName(CopyUninstallerToTempText::DirNamePrefix); },
                                             RandomFolderNameAttempts);
    copy.uninstallerPath = JoinPath(copy.tempDir, PackageFileName::Uninstaller);
    try
    {
        // Outside the installation run: nothing is journalled.
        RunJournal noJournal = RunJournal::Unrecorded();
        WriteFilesFromLzmaStream extraction(noJournal);
        extraction.Extract(InstallTargets{copy.tempDir, copy.uninstallerPath, {}, {}}, UninstallerGroup);
        extraction.Commit();
    }
    catch (const WException& e)
    {
        throw WStrException(std::wstring(CopyUninstallerToTempText::CopyFailed) +
                            std::wstring(PackageFileName::Uninstaller) +
                            std::wstring(CopyUninstallerToTempText::CopyFailedEnd) + std::wstring(e.Description()));
    }
    // The file goes before its folder: Windows works through the queued deletions in order, and it
    // removes a folder only when it is empty.
    Ravix::ScheduleDeleteOnReboot(copy.uninstallerPath);
    Ravix::ScheduleDeleteOnReboot(copy.tempDir);
    return copy;
}
