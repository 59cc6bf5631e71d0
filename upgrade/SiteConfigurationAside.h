#pragma once
// The site's settings and host keys while its folder moves: the previous uninstaller of a moved site removes
// its configuration, so the files are copied aside, into a protected temporary folder, before it runs, and
// put back afterwards: into the new folder before the configuration step (which then finds them as on a
// reinstallation), or, when the run fails, into whichever folder the site has then. The copy is deleted when
// the run ends; a record under the product key names it, so that a run killed meanwhile is repaired by the
// next run of the site (KeepConfigurationForMove), and its files are scheduled for deletion at restart.
#include <string>
#include <string_view>
#include <vector>

namespace SiteConfigurationAsideText {
inline constexpr std::wstring_view Keeping = L"Keeping the site's configuration aside for the move: '";
inline constexpr std::wstring_view Restoring = L"Restoring the site's configuration into '";
inline constexpr std::wstring_view RestoreFailed = L"Warning: restoring the site's configuration failed: ";
inline constexpr std::wstring_view KeptAt = L"The site's configuration is kept in '";
inline constexpr std::wstring_view Close = L"'";
inline constexpr std::wstring_view KeepFailed = L"Keeping the site's configuration aside for the move failed: ";
inline constexpr std::wstring_view DirNamePrefix = L"Tandrel-Config-";
// Below HKLM\SOFTWARE\Tandrel (32-bit view): one subkey per service name.
inline constexpr std::wstring_view RecordKeyPath = L"SOFTWARE\\Tandrel\\ConfigurationAside";
inline constexpr std::wstring_view AsideValue = L"Aside";
inline constexpr std::wstring_view OldFolderValue = L"From";
inline constexpr std::wstring_view NewFolderValue = L"To";
} // namespace SiteConfigurationAsideText

class SiteConfigurationAside
{
public:
    // Nothing kept.
    SiteConfigurationAside() = default;
    // Copies oldFolder\Config's configuration files aside when there are any. Raises WException when they
    // cannot be copied (the previous installation is still whole then).
    SiteConfigurationAside(std::wstring serviceName, std::wstring oldFolder, std::wstring newFolder);
    // Deletes the copy and its record; unless committed, first puts the files back into the folder the site
    // has now (the old one while it exists, else the new one), and keeps the copy when that fails. Never raises.
    ~SiteConfigurationAside();
    SiteConfigurationAside(const SiteConfigurationAside&) = delete;
    SiteConfigurationAside& operator=(const SiteConfigurationAside&) = delete;
    SiteConfigurationAside(SiteConfigurationAside&& other) noexcept;
    SiteConfigurationAside& operator=(SiteConfigurationAside&& other) noexcept;

    // Puts the files back into the new folder's Config (files already there are kept: they were given or
    // written by this run). Never raises; a failure is a warning line and the copy stays until the run ends.
    void RestoreIntoNewFolder() noexcept;
    // The run succeeded: the files are where they belong.
    void Commit() noexcept { committed = true; }

private:
    friend SiteConfigurationAside KeepConfigurationForMove(std::wstring serviceName);

    // Whether the site's record names the move of from to to (letter case aside): a run of that move began its
    // changes and did not complete.
    bool RecordNamesMove(std::wstring_view serviceName, const std::wstring& from, const std::wstring& to);
    void Release() noexcept;

    std::wstring serviceName;
    std::wstring oldFolder;
    std::wstring newFolder;
    std::wstring aside; // empty: nothing kept
    bool restored = false;
    bool committed = false;
    bool recorded = false; // the record under the product key is this object's
};

// The copy for this run: one that a killed run of the site left (its record names it), taken over with
// installDir as the new folder; otherwise a new one when -renameExistingDir names a folder other than
// installDir. A copy that cannot be made ends the run (116) before anything is removed.
SiteConfigurationAside KeepConfigurationForMove(std::wstring serviceName);

// Whether the site's record names the move of from to to (letter case aside): a run of that move began its
// changes and did not complete.
bool RecordNamesMove(std::wstring_view serviceName, const std::wstring& from, const std::wstring& to);
