/*
 * Copies the running installer into a new access-restricted folder, or adopts the running file
 * when it already is such a copy. The constructor sets path_ only on success and prints a
 * WException instead of passing it on; the destructor deletes a new copy unless Keep was called
 * first. A reused copy is left alone by the destructor: ScheduleContinuationCopyRemoval marks it
 * for deletion at the next restart, and Keep withdraws that mark.
 */
#include "upgrade/ContinuationCopy.h"

#include <windows.h>

#include <cwchar>

#include "foundation/CallNames.h"
#include "foundation/Console.h"
#include "foundation/WException.h"
#include "winsys/DeleteOnReboot.h"
#include "winsys/FolderTrust.h"
#include "winsys/ObjectTrust.h"
#include "winsys/Path.h"
#include "winsys/ProtectedTempFolder.h"
#include "winsys/WinSecurity.h"
#include "InstallLib/SecureInstallDir.h"
#include "InstallLib/ShellFolders.h"
#include "upgrade/RestartContinuation.h"

using namespace ContinuationCopyText;

namespace {

// The lengths are compared first, and the bounded comparison then needs no terminating zero, which
// a view may lack.
bool SamePath(std::wstring_view a, std::wstring_view b)
{
    return a.size() == b.size() && _wcsnicmp(a.data(), b.data(), a.size()) == 0;
}

// Every folder above file, judged as the installation folder's are: one that another account may change,
// rename or re-permission would let it replace the copy. Raises WStrException naming the folder and the
// account.
void RequireTrustedFoldersAbove(const std::wstring& file)
{
    for (const std::wstring& folder : ExistingFoldersAbove(file))
    {
        const TrustVerdict verdict = JudgeFolder(folder, TrustedPrincipals::OfThisProcess());
        if (!verdict.IsSafe())
            throw WStrException(SecureInstallDir::UntrustedText(folder, verdict));
    }
}

// A new folder under the common application data: Administrators and LocalSystem may do anything, the
// installer's account read and run what is in it; nothing is inherited from above.
std::wstring CreateContinuationFolder()
{
    const std::wstring commonAppData = CommonAppDataFolder();
    if (commonAppData.empty())
        throw SystemError(SHGetSpecialFolderPathCall, ERROR_PATH_NOT_FOUND);
    // The joined name only stands for something below commonAppData, so that commonAppData itself
    // is among the folders judged.
    RequireTrustedFoldersAbove(JoinPath(commonAppData, FolderPrefix));
    const Sid user = ProcessAccountSid();
    ExplicitAccessList entries;
    entries.Add(AdministratorsSid(), FILE_ALL_ACCESS);
    entries.Add(LocalSystemSid(), FILE_ALL_ACCESS);
    entries.Add(user, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE);
    const ProtectedDaclDescriptor descriptor(entries);
    SECURITY_ATTRIBUTES attributes = descriptor.Attributes();
    return CreateNewFolder(
        commonAppData, [] { return RandomFolderName(FolderPrefix); }, RandomFolderNameAttempts, attributes,
        ProtectedTempFolderText::CreateNewDirFailed);
}

} // namespace

// Goes by the path alone: the fixed file name, in a folder named with the prefix and at least one
// more character, directly under the common application data. The same names elsewhere do not
// match.
bool IsContinuationCopy(std::wstring_view installerPath)
{
    const PathParts file = SplitPath(installerPath);
    const PathParts folder = SplitPath(file.parent);
    const std::wstring commonAppData = CommonAppDataFolder();
    return !commonAppData.empty() && SamePath(file.lastComponent, CopyFileName) &&
           folder.lastComponent.size() > FolderPrefix.size() &&
           SamePath(std::wstring_view(folder.lastComponent).substr(0, FolderPrefix.size()), FolderPrefix) &&
           SamePath(JoinPath(commonAppData, folder.lastComponent), file.parent);
}

ContinuationCopy::ContinuationCopy(const std::wstring& runningInstaller)
{
    try
    {
        if (IsContinuationCopy(runningInstaller))
        {
            // Judged before any member is set, so a refusal leaves path_ empty and the object
            // without a copy.
            RequireTrustedFoldersAbove(runningInstaller);
            reused_ = true;
            path_ = runningInstaller;
            folder_ = SplitPath(runningInstaller).parent;
            return;
        }
        folder_ = CreateContinuationFolder();
        const std::wstring file = JoinPath(folder_, CopyFileName);
        if (!CopyFileW(runningInstaller.c_str(), file.c_str(), TRUE))
        {
            // Saved first, because RemoveDirectoryW may overwrite the last error.
            const DWORD error = GetLastError();
            RemoveDirectoryW(folder_.c_str());
            folder_.clear();
            throw SystemError(CopyFileCall, error);
        }
        path_ = file;
    }
    catch (const WException& e)
    {
        PrintLine(std::wstring(CopyFailed) + std::wstring(e.Description()));
    }
}

ContinuationCopy::~ContinuationCopy()
{
    if (kept_ || reused_ || path_.empty())
        return;
    // The file goes first, as RemoveDirectoryW removes only an empty folder.
    DeleteFileW(path_.c_str());
    RemoveDirectoryW(folder_.c_str());
}

void ContinuationCopy::Keep()
{
    kept_ = true;
    if (!reused_)
        return;
    // An earlier ScheduleContinuationCopyRemoval may have marked the reused file and folder;
    // without this they would be gone after the restart.
    Ravix::CancelDeleteOnReboot(path_);
    Ravix::CancelDeleteOnReboot(folder_);
}

void ScheduleContinuationCopyRemoval()
{
    const std::wstring installer = RunningInstallerPath();
    if (!IsContinuationCopy(installer))
        return;
    // File before folder, since the folder must be empty when its turn comes.
    Ravix::ScheduleDeleteOnReboot(installer);
    Ravix::ScheduleDeleteOnReboot(SplitPath(installer).parent);
}
