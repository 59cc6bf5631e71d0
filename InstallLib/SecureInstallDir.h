#pragma once
// Access control of the installation directory: the volume check, the trust of the folders above it and of an
// existing one, the directory created with a protected DACL, the DACL of an existing directory that only
// inherits its permissions, and an untrusted existing one taken over.
#include <memory>
#include <string_view>
#include "winsys/ObjectTrust.h"
#include "winsys/WinSecurity.h"
#include "InstallLib/MakeInstallDir.h"

namespace SecureInstallDirText {
inline constexpr std::wstring_view NoPersistentAcls =
    L"Access control is not supported by the underlaying file system.";
inline constexpr std::wstring_view BoxCaption = L"Securing installation directory failed";
inline constexpr std::wstring_view BoxQuestion = L"\n\nDo you want to continue with the installation anyway?";
inline constexpr std::wstring_view ConsoleText = L": Securing installation directory failed: ";
inline constexpr std::wstring_view ForceNote = L"Note: use -force flag to override such failures";
inline constexpr std::wstring_view ConsoleFailed = L"Securing installation directory failed: ";
inline constexpr std::wstring_view Folder = L"Folder '";
inline constexpr std::wstring_view OwnedBy = L"' is owned by ";
inline constexpr std::wstring_view OwnedByEnd = L", which is not trusted.";
inline constexpr std::wstring_view Grants = L"' grants ";
inline constexpr std::wstring_view GrantsTo = L" to ";
inline constexpr std::wstring_view GrantsEnd = L", which is not trusted.";
inline constexpr std::wstring_view Unreadable = L"': its owner and permissions cannot be read: ";
inline constexpr std::wstring_view IsALink = L"' is a link, which the installation does not follow.";
inline constexpr std::wstring_view TakingOver = L"Giving the Administrators ownership of '";
inline constexpr std::wstring_view TakingOverEnd = L"' and of everything in it";
} // namespace SecureInstallDirText

// Lives for the whole run.
class SecureInstallDir
{
public:
    SecureInstallDir() = default;
    SecureInstallDir(const SecureInstallDir&) = delete;
    SecureInstallDir& operator=(const SecureInstallDir&) = delete;

    // Reports a volume of installDir without persistent ACLs; a volume that cannot be queried passes.
    void CheckFileSystem();
    // Before anything changes: judges the folders above installDir and an existing installDir. An untrusted
    // one ends the run with 108 unless -force or the user lets it go on; an untrusted installDir is then
    // taken over when the directory is secured.
    void CheckFolderTrust();
    // Creates the installation-directory operation, with the protected DACL unless securing failed.
    std::unique_ptr<MakeInstallDir> MakeSecuredDir(RunJournal& journal);
    // Gives an existing directory that only inherits its permissions the protected DACL.
    void ApplyToExistingDir();
    // Reports a securing failure once: aborts with 108 unless -force or the user lets it pass (warning 1).
    void Fail(std::wstring_view message);

    bool Failed() const { return failed; }
    // Whether the directory will be, or was, taken over: owner Administrators, the protected DACL on it and on
    // everything in it.
    bool TakesOver() const { return takeOver; }

    // SYSTEM and Administrators full access, Authenticated Users (Everyone before Windows 2000) read and
    // execute; inherited by sub-folders and files.
    static void BuildInstallDirDacl(OwnedAcl& acl);

    // The failure text of an untrusted folder, naming it and the principal.
    static std::wstring UntrustedText(const std::wstring& folder, const TrustVerdict& verdict);

private:
    // Judges one folder; true when it is trusted. An untrusted one is reported (once).
    bool JudgeAndReport(const std::wstring& folder);
    // The failure of the folder checks, through the failure policy; only the first is reported.
    void ReportUntrusted(const std::wstring& message);
    // A link in place of installDir is removed; one that cannot be removed is reported and left.
    void HandleLinkedDir();
    void TakeOver(const std::wstring& path);

    bool failed = false;
    bool reported = false;
    bool takeOver = false;
    bool linked = false;
};
