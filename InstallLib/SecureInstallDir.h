#pragma once
// Access control of the installation directory: the volume check, the directory created with a protected
// DACL, and the DACL of an existing directory that only inherits its permissions.
#include <memory>
#include <string_view>
#include "InstallLib/MakeInstallDir.h"
#include "winsys/WinSecurity.h"

namespace SecureInstallDirText {
inline constexpr std::wstring_view NoPersistentAcls =
    L"Access control is not supported by the underlaying file system.";
inline constexpr std::wstring_view BoxCaption = L"Securing installation directory failed";
inline constexpr std::wstring_view BoxQuestion = L"\n\nDo you want to continue with the installation anyway?";
inline constexpr std::wstring_view ConsoleText = L": Securing installation directory failed: ";
inline constexpr std::wstring_view ForceNote = L"Note: use -force flag to override such failures";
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
    // Creates the installation-directory operation, with the protected DACL unless securing failed.
    std::unique_ptr<MakeInstallDir> MakeSecuredDir();
    // Gives an existing directory that only inherits its permissions the protected DACL.
    void ApplyToExistingDir();
    // Reports a securing failure once: aborts with 108 unless -force or the user lets it pass (warning 1).
    void Fail(std::wstring_view message);

    bool Failed() const { return failed; }

    // SYSTEM and Administrators full access, Authenticated Users (Everyone before Windows 2000) read and
    // execute; inherited by sub-folders and files.
    static void BuildInstallDirDacl(OwnedAcl& acl);

private:
    bool failed = false;
};
