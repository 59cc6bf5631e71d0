/*
 * Turns the uninstall entries under HKEY_LOCAL_MACHINE into ExistingInstallation records and finds
 * the record that belongs to a site. LoadExistingInstallations enumerates the subkeys, keeps the
 * names that have a counterpart and lets ReadInstallation fill each record; an entry that fails is
 * dropped without stopping the others. The lookups work on that loaded list and do not read the
 * registry again, whereas ReadUninstallValue goes to it on each call.
 * InstallerState().renameExistingDir must be set before loading, because targetDir is computed
 * then.
 */
#include "core/ExistingInstallation.h"
#include <exception>
#include "foundation/DriveLetter.h"
#include "foundation/WException.h"
#include "winsys/Path.h"
#include "winsys/RegList.h"
#include "winsys/RegRead.h"
#include "core/InstallerState.h"
#include "core/SiteDirectory.h"
#include "core/SiteNames.h"

namespace {
constexpr std::wstring_view HklmRoot = L"HKEY_LOCAL_MACHINE\\";
constexpr std::wstring_view InvalidUninstallDataText = L"Invalid uninstallation data.";

// The directory of the program named, in double quotes, at the start of an uninstall command.
std::wstring InstallDirFromUninstallString(const std::wstring& uninstallString)
{
    if (uninstallString.empty() || uninstallString.front() != L'"')
        throw WLitException(InvalidUninstallDataText);
    size_t closingQuote = uninstallString.find(L'"', 1);
    std::wstring_view program =
        std::wstring_view(uninstallString)
            .substr(1, closingQuote == std::wstring::npos ? std::wstring::npos : closingQuote - 1);
    std::wstring dir = SplitPath(program).parent;
    if (dir.empty())
        throw WLitException(InvalidUninstallDataText);
    return dir;
}

bool OnSameDrive(std::wstring_view a, std::wstring_view b)
{
    // Only a needs the letter test, since equality carries it over to b. A UNC path starts with a
    // backslash and so shares a drive with nothing.
    return !a.empty() && !b.empty() && IsAsciiLetter(a.front()) && FoldAscii(a.front()) == FoldAscii(b.front());
}

std::wstring TargetDir(std::wstring_view keyName, const std::wstring& installDir)
{
    if (InstallerState().renameExistingDir.empty())
        return installDir;
    std::wstring defaultDir = DefaultInstallDir(keyName);
    if (OnSameDrive(installDir, defaultDir))
        return defaultDir;
    // A folder on another drive stays beside its old place and takes only the default's last
    // component: D:\Apps\Old with the default C:\Programs\New gives D:\Apps\New.
    return JoinPath(SplitPath(installDir).parent, SplitPath(defaultDir).lastComponent);
}

ExistingInstallation ReadInstallation(const std::wstring& keyName, std::wstring counterpartName)
{
    const std::wstring keyPath = std::wstring(HklmRoot) + UninstallKeyPath(keyName);
    ExistingInstallation installation;
    installation.uninstallKeyName = keyName;
    installation.counterpartName = std::move(counterpartName);
    Ravix::CRegRead<1, 0>(keyPath, L"Version", installation.version);
    Ravix::CRegRead<0, 0>(keyPath, L"VersionInfo", installation.versionInfo);
    // A failed InstallDir read is not yet an error: the folder is then derived from
    // UninstallString. When that is malformed too, the exception makes LoadExistingInstallations
    // leave the entry out.
    Ravix::CRegRead<0, 0> installDirRead(keyPath, L"InstallDir", installation.installDir);
    if (installDirRead.Failed())
    {
        std::wstring uninstallString;
        Ravix::CRegRead<1, 0>(keyPath, L"UninstallString", uninstallString);
        installation.installDir = InstallDirFromUninstallString(uninstallString);
    }
    installation.targetDir = TargetDir(keyName, installation.installDir);
    return installation;
}
} // namespace

ExistingInstallations LoadExistingInstallations()
{
    Ravix::StringList keyNames;
    try
    {
        Ravix::CRegList<1, 0>(std::wstring(HklmRoot) + std::wstring(UninstallRootPath), keyNames);
    }
    catch (const std::exception&)
    {
        // To callers a failed enumeration looks the same as no installation.
        return {};
    }
    ExistingInstallations installations;
    for (const std::wstring& keyName : keyNames)
    {
        std::wstring counterpart = CounterpartSiteName(keyName);
        if (counterpart.empty())
            continue;
        try
        {
            installations.push_back(ReadInstallation(keyName, std::move(counterpart)));
        }
        catch (const std::exception&)
        {
            // An unreadable or malformed entry is no installation.
        }
    }
    return installations;
}

std::optional<ExistingInstallation> FindExistingInstallation(const ExistingInstallations& installations,
                                                             std::wstring_view siteName)
{
    for (const ExistingInstallation& installation : installations)
    {
        // Both names are tested entry by entry, so an earlier entry that matches by its
        // counterpart wins over a later one whose key name matches.
        if (SiteNamesEqual(installation.uninstallKeyName, siteName) ||
            SiteNamesEqual(installation.counterpartName, siteName))
            return installation;
    }
    return std::nullopt;
}

std::wstring RegisteredSiteName(const ExistingInstallations& installations, std::wstring_view installDir)
{
    std::wstring siteName = SiteNameFromDirectory(installDir);
    if (const std::optional<ExistingInstallation> existing = FindExistingInstallation(installations, siteName))
        return existing->uninstallKeyName;
    return siteName;
}

std::wstring UninstallKeyPath(std::wstring_view keyName)
{
    return JoinPath(UninstallRootPath, keyName);
}

std::wstring ReadUninstallValue(std::wstring_view keyName, std::wstring_view valueName)
{
    try
    {
        std::wstring value;
        Ravix::CRegRead<1, 0>(HKEY_LOCAL_MACHINE, UninstallKeyPath(keyName), std::wstring(valueName), value);
        return value;
    }
    catch (const std::exception&)
    {
        return {};
    }
}
