/*
 * Checks who controls the installation directory and the folders above it, then gives the
 * directory a protected DACL or takes it over with its contents. CheckFolderTrust belongs before
 * any change and leaves its finding in takeOver; MakeSecuredDir later checks the volume, deals
 * with a link, creates the directory operation and ends in ApplyToExistingDir, which acts on
 * takeOver. Trust and link problems go through ReportUntrusted, volume and DACL problems through
 * Fail. Each of the two reports once per object, and a run that continues after Fail skips the
 * remaining securing steps because failed stays set.
 */
#include "InstallLib/SecureInstallDir.h"
#include <aclapi.h>
#include <optional>
#include <vector>
#include "foundation/CallNames.h"
#include "foundation/Console.h"
#include "winsys/FolderEntries.h"
#include "winsys/FolderTrust.h"
#include "winsys/LinkRemoval.h"
#include "winsys/Path.h"
#include "winsys/UniqueHandle.h"
#include "winsys/Volume.h"
#include "winsys/WindowsVersion.h"
#include "winsys/WinSecurityFailureText.h"
#include "winsys/WinSecurityPrivilege.h"
#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"
#include "core/InstallerState.h"
#include "core/SilentExit.h"

namespace {
constexpr DWORD InstallDirFullAccess = FILE_ALL_ACCESS;
constexpr DWORD InstallDirReadAccess = GENERIC_READ | GENERIC_EXECUTE;

// The trustee of the read entry, chosen once per process.
const Sid& ReadTrusteeSid()
{
    // Version 4.0 is below 5.0 and yields Everyone; 5.0 and later yield Authenticated Users.
    static const Sid& sid =
        IsAtLeast(CurrentWindowsVersion(), VER_PLATFORM_WIN32_NT, 5, 0) ? AuthenticatedUsersSid() : EveryoneSid();
    return sid;
}

// False when the directory's DACL is protected or holds an explicit entry: it is then left alone.
// Leaves replace unchanged when the DACL cannot be read.
void DecideReplace(const std::wstring& path, bool& replace)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD result = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                         &dacl, nullptr, &descriptor);
    if (result != ERROR_SUCCESS)
        throw SystemError(GetNamedSecurityInfoWCall, result);
    // dacl points into this single block, so the block must outlive the reading of the entries
    // below, and dacl is never freed by itself.
    const Ravix::UniqueLocal descriptorMemory(descriptor);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorControl(descriptor, &control, &revision))
        throw SystemError(GetSecurityDescriptorControlCall, GetLastError());
    if (!(control & SE_DACL_AUTO_INHERITED))
        return;
    // A protected DACL takes nothing from the parent folder, so replacing it would discard
    // permissions set on this very directory.
    if (control & SE_DACL_PROTECTED)
    {
        replace = false;
        return;
    }
    // A null DACL grants everyone full access, unlike an empty one, which grants nothing; replace
    // stays true for it.
    if (!dacl)
        return;
    ULONG count = 0;
    PEXPLICIT_ACCESS_W entries = nullptr;
    result = GetExplicitEntriesFromAclW(dacl, &count, &entries);
    if (result != ERROR_SUCCESS)
        throw SystemError(GetExplicitEntriesFromAclCall, result);
    const Ravix::UniqueLocal entriesMemory(entries);
    // Inherited entries may be listed too, marked as such: only the others are explicit.
    for (ULONG i = 0; i < count; ++i)
    {
        // For example, 0x13 contains the inherited bit 0x10 and is passed over, while 0x3 is
        // merely passed on to children and so counts as explicit.
        if (!(entries[i].grfInheritance & INHERITED_ACCESS_ENTRY))
        {
            replace = false;
            return;
        }
    }
}
// Administrators as owner and the protected DACL; the privileges let the owner be set whoever owns it now.
void SetOwnerAndDacl(const std::wstring& path, const OwnedAcl& acl)
{
    // Owner and DACL change in one call, and the protected flag cuts off inheritance from the
    // parent. The error is the return value, not the thread's last error.
    const DWORD result = SetNamedSecurityInfoW(const_cast<LPWSTR>(path.c_str()), SE_FILE_OBJECT,
                                               OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                                   PROTECTED_DACL_SECURITY_INFORMATION,
                                               AdministratorsSid().Get(), nullptr, acl.Get(), nullptr);
    if (result != ERROR_SUCCESS)
        throw SystemError(SetNamedSecurityInfoCall, result);
}

// Everything in folder gets the owner and the DACL; links are removed, never followed. The first failure is
// raised once every entry was tried.
void TakeOverContents(const std::wstring& folder, const OwnedAcl& acl, std::optional<SystemError>& failure)
{
    Ravix::FolderEntries entries(folder);
    for (Ravix::FolderEntry entry; entries.Next(entry);)
    {
        // Descending through a link, such as a junction to another drive, would change files
        // outside the installation directory. A link that cannot be removed does not stop the
        // walk, as the result is not used.
        if (entry.IsLink())
        {
            RemoveLinkOrNameIt(entry.path, entry.attributes);
            continue;
        }
        try
        {
            SetOwnerAndDacl(entry.path, acl);
        }
        catch (const SystemError& error)
        {
            // The same optional is handed down the recursion, so a failure stored by the caller or
            // by an earlier entry is kept and later ones are dropped.
            if (!failure)
                failure = error;
        }
        // The folder's own DACL is set before its contents are listed, since the listing may need
        // the access just granted. A folder that refused the change is still entered.
        if (entry.IsPlainFolder())
            TakeOverContents(entry.path, acl, failure);
    }
}
} // namespace

std::wstring SecureInstallDir::UntrustedText(const std::wstring& folder, const TrustVerdict& verdict)
{
    using namespace SecureInstallDirText;
    const std::wstring principal = PrincipalText(verdict.principal.Get());
    // Any reason other than UntrustedOwner is worded as a grant of rights, so a new kind of
    // verdict needs its own branch here.
    if (verdict.reason == TrustVerdict::UntrustedOwner)
        return std::wstring(Folder) + folder + std::wstring(OwnedBy) + principal + std::wstring(OwnedByEnd);
    return std::wstring(Folder) + folder + std::wstring(Grants) + FolderUnsafeRights().Names(verdict.rights) +
           std::wstring(GrantsTo) + principal + std::wstring(GrantsEnd);
}

void SecureInstallDir::ReportUntrusted(const std::wstring& message)
{
    // Once the first report was allowed to pass, later ones are silent. JudgeAndReport still
    // returns false for them, so an untrusted installDir is taken over even if a parent folder
    // used up the report.
    if (reported)
        return;
    reported = true;
    HandleOverridableError(ExitCode::SecureInstallDirFailed, SecureInstallDirText::BoxCaption, message,
                           std::wstring(SecureInstallDirText::ConsoleFailed) + message, ContinueAnywayQuestion, true);
}

bool SecureInstallDir::JudgeAndReport(const std::wstring& folder)
{
    std::wstring message;
    // A folder whose owner or permissions cannot be read counts as untrusted: it ends in the same
    // report and the same false as a bad verdict.
    try
    {
        const TrustVerdict verdict = JudgeFolder(folder, TrustedPrincipals::OfThisProcess());
        if (verdict.IsSafe())
            return true;
        message = UntrustedText(folder, verdict);
    }
    catch (const SystemError& error)
    {
        message = std::wstring(SecureInstallDirText::Folder) + folder + std::wstring(SecureInstallDirText::Unreadable) +
                  std::wstring(error.Description());
    }
    ReportUntrusted(message);
    return false;
}

void SecureInstallDir::CheckFolderTrust()
{
    if (failed)
        return;
    const std::wstring& path = InstallerState().installDir;
    std::vector<std::wstring> above;
    try
    {
        above = ExistingFoldersAbove(path);
    }
    catch (const std::exception&)
    {
        // Without its volume root the folder's parents are judged by the directory operation's own checks.
    }
    // The result is dropped on purpose: a folder above is reported but not taken over; only
    // installDir itself can set takeOver.
    for (const std::wstring& folder : above)
        JudgeAndReport(folder);
    // A missing path, or a file in its place, is not judged here; ApplyToExistingDir judges the
    // path again later.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) && !JudgeAndReport(path))
        takeOver = true;
}

void SecureInstallDir::HandleLinkedDir()
{
    const std::wstring& path = InstallerState().installDir;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (!IsLinkAttributes(attributes) || RemoveLinkOrNameIt(path, attributes))
        return;
    // The run may go on past the report, and this flag then keeps ApplyToExistingDir from working
    // on the link.
    linked = true;
    ReportUntrusted(std::wstring(SecureInstallDirText::Folder) + path + std::wstring(SecureInstallDirText::IsALink));
}

void SecureInstallDir::TakeOver(const std::wstring& path)
{
    PrintLine(std::wstring(SecureInstallDirText::TakingOver) + path +
              std::wstring(SecureInstallDirText::TakingOverEnd));
    PrivilegeUse takeOwnership(TakeOwnershipPrivilege());
    PrivilegeUse restore(RestorePrivilege());
    // Both privileges are needed before the first owner change: the restore privilege allows
    // naming an owner other than the caller.
    takeOwnership.Enable();
    restore.Enable();
    // Kept instead of raised, so that the contents are tried even when the directory itself
    // refuses. It ends as a printed warning and does not set failed.
    std::optional<SystemError> failure;
    OwnedAcl acl;
    BuildInstallDirDacl(acl);
    try
    {
        SetOwnerAndDacl(path, acl);
    }
    catch (const SystemError& error)
    {
        failure = error;
    }
    TakeOverContents(path, acl, failure);
    if (failure)
        PrintLine(std::wstring(L"Warning").append(SecureInstallDirText::ConsoleText).append(failure->Description()));
}

void SecureInstallDir::BuildInstallDirDacl(OwnedAcl& acl)
{
    // Creation, replacement and take-over all build their DACL here, so a changed entry affects
    // all three.
    ExplicitAccessList entries;
    entries.Add(LocalSystemSid(), InstallDirFullAccess);
    entries.Add(AdministratorsSid(), InstallDirFullAccess);
    entries.Add(ReadTrusteeSid(), InstallDirReadAccess);
    acl.Build(entries);
}

void SecureInstallDir::CheckFileSystem()
{
    if (failed)
        return;
    try
    {
        // FAT32, for example, lacks this flag and stores no DACL, so securing the directory there
        // would have no effect.
        if (Ravix::VolumeFlagsOf(InstallerState().installDir.c_str()) & FILE_PERSISTENT_ACLS)
            return;
        // Fail may throw SilentExit inside this try; the abort gets out only as long as that type
        // does not derive from std::exception.
        Fail(SecureInstallDirText::NoPersistentAcls);
    }
    catch (const std::exception&)
    {
        // A volume that cannot be queried is not reported.
    }
}

std::unique_ptr<MakeInstallDir> SecureInstallDir::MakeSecuredDir(RunJournal& journal)
{
    CheckFileSystem();
    if (!failed)
        HandleLinkedDir();
    std::unique_ptr<MakeInstallDir> dirOperation;
    const std::wstring& path = InstallerState().installDir;
    if (!failed)
    {
        try
        {
            OwnedAcl acl;
            BuildInstallDirDacl(acl);
            // SECURITY_ATTRIBUTES holds just a pointer to its descriptor, so acl and descriptor
            // share the block in which the operation is constructed.
            SecurityDescriptor descriptor;
            descriptor.SetDacl(acl.Get());
            descriptor.ProtectDacl();
            SECURITY_ATTRIBUTES attributes = descriptor.Attributes();
            dirOperation =
                std::make_unique<MakeInstallDir>(journal, path, &attributes, MakeInstallDir::SecurityOnlyHere);
        }
        catch (const std::exception& error)
        {
            Fail(FailureMessage(error));
        }
    }
    // Reached without an operation after a failed volume check or a failed secured attempt that
    // was allowed to pass. An exception from this second attempt goes to the caller.
    if (!dirOperation)
        dirOperation = std::make_unique<MakeInstallDir>(journal, path, nullptr, MakeInstallDir::SecurityOnlyHere);
    ApplyToExistingDir();
    return dirOperation;
}

void SecureInstallDir::ApplyToExistingDir()
{
    if (failed || linked)
        return;
    const std::wstring& path = InstallerState().installDir;
    // The directory may have changed since the first check (moved into place, made by someone else meanwhile).
    if (!takeOver && !JudgeAndReport(path))
        takeOver = true;
    // Take-over comes before DecideReplace, so a protected or explicit DACL does not spare an
    // untrusted directory.
    if (takeOver)
    {
        TakeOver(path);
        return;
    }
    // Starts as true because DecideReplace only ever clears it; when it raises, the DACL is
    // replaced.
    bool replace = true;
    try
    {
        DecideReplace(path, replace);
    }
    catch (const std::exception&)
    {
        // An unreadable DACL is replaced.
    }
    if (!replace)
        return;
    try
    {
        OwnedAcl acl;
        BuildInstallDirDacl(acl);
        // The owner is left as it is. Windows also passes inheritable entries on to existing
        // children that accept inheritance.
        DWORD result = SetNamedSecurityInfoW(const_cast<LPWSTR>(path.c_str()), SE_FILE_OBJECT,
                                             DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                             nullptr, acl.Get(), nullptr);
        if (result != ERROR_SUCCESS)
            throw SystemError(SetNamedSecurityInfoWCall, result);
    }
    catch (const std::exception& error)
    {
        Fail(FailureMessage(error));
    }
}

void SecureInstallDir::Fail(std::wstring_view message)
{
    if (failed)
        return;
    // Set before the question and the throw, so a second call returns at once and nobody is asked
    // twice.
    failed = true;
    InstallerStateRecord& state = InstallerState();
    // With force set, no box appears and the run continues with a warning; without it, an
    // interactive run continues only on Yes, and an unattended one aborts.
    bool abort = !state.force;
    if (abort && state.interactive)
    {
        std::wstring text = std::wstring(message).append(SecureInstallDirText::BoxQuestion);
        // No is the default button, and a box that cannot be shown returns 0, which is not IDYES
        // and therefore aborts too.
        abort = MessageBoxW(nullptr, text.c_str(), SecureInstallDirText::BoxCaption.data(),
                            MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES;
    }
    PrintLine(std::wstring(abort ? L"ERROR" : L"Warning").append(SecureInstallDirText::ConsoleText).append(message));
    if (!abort)
    {
        state.warnings |= WarningBit::ForcedContinue;
        return;
    }
    // Printed only when nobody could be asked; a nonzero abortOnWarningMask suppresses the hint.
    if (!state.interactive && state.abortOnWarningMask == 0)
        PrintLine(SecureInstallDirText::ForceNote);
    PrintLine(L"Aborting...");
    PrintLine();
    throw SilentExit{ExitCode::SecureInstallDirFailed};
}
