/*
 * Decides whether a site id, an installation folder or a site name can be used, and words the
 * refusal when it cannot. Refusals carry the usage-error exit code and a text written for the
 * command line, whose opening words are exchanged when the window shows it. CheckSiteFolder trims
 * the text, makes it absolute and then runs its tests in order, so the first one that fails
 * decides the message. SharedServiceNameRefusal instead compares a name with the existing
 * installations.
 */
#include "core/SiteRules.h"

#include <vector>

#include "winsys/Path.h"
#include "winsys/PathMakeAbs.h"
#include "winsys/RegRead.h"
#include "core/ExitCodes.h"
#include "core/SiteNames.h"

namespace {
// The characters Windows refuses in file names, and the percent sign, which CheckSiteFolder
// refuses in a folder too.
constexpr std::wstring_view ForbiddenCharacters = L"\\/:*?\"<>|%";
// Lower case only: HasSiteIdCharacter folds A-Z before it searches here.
constexpr std::wstring_view SiteIdCharacters = L"abcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::wstring_view BlankCharacters = L"\t\n\r ";
constexpr std::wstring_view CurrentVersionKeyPath = L"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

struct Subject
{
    std::wstring_view commandLine;
    std::wstring_view window;
};
// The closing quote belongs to the match, so '-site' does not match a text about '-siteName' and
// the order of the rows is free.
constexpr Subject Subjects[] = {
    {L"The '-installDir' parameter", L"The location"},
    {L"The '-siteName' parameter", L"The site name"},
    {L"The '-site' parameter", L"The site name"},
};

SiteRefusal UsageRefusal(std::wstring_view text, Entrance entrance, std::wstring_view detail = {})
{
    return SiteRefusal{ExitCode::UsageError, RefusalTextFor(text, entrance) + std::wstring(detail)};
}

bool IsControlCharacter(wchar_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    // Beyond the fixed ranges, the system's character table decides what else is a control
    // character.
    WORD type = 0;
    return GetStringTypeW(CT_CTYPE1, &c, 1, &type) && (type & C1_CNTRL) != 0;
}

bool IsHighSurrogate(wchar_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(wchar_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A high surrogate without its low half, or a low one without its high half.
bool HasUnpairedSurrogate(std::wstring_view id)
{
    for (size_t i = 0; i < id.size(); ++i)
    {
        // A complete pair is stepped over as one: D83D DE00 passes, while DE00 D83D is reported at
        // its first unit.
        if (IsHighSurrogate(id[i]) && i + 1 < id.size() && IsLowSurrogate(id[i + 1]))
            ++i;
        else if (IsHighSurrogate(id[i]) || IsLowSurrogate(id[i]))
            return true;
    }
    return false;
}

// The numbered devices take 0 to 9 and the superscript digits one to three.
bool IsDeviceDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || c == 0x00B9 || c == 0x00B2 || c == 0x00B3;
}

// The part of a name Windows compares with the device names: before the first dot, trailing spaces cut.
bool IsDeviceName(std::wstring_view id)
{
    // "nul .txt" is cut to "nul " and then to "nul", which matches. Without a dot, find returns
    // npos and the whole name is compared.
    std::wstring_view base = id.substr(0, id.find(L'.'));
    while (!base.empty() && base.back() == L' ')
        base.remove_suffix(1);
    for (std::wstring_view device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
    {
        if (SiteNamesEqual(base, device))
            return true;
    }
    // Exactly one digit makes a device: "COM1" is one, "COM10" with its five characters is not.
    if (base.size() != 4 || !IsDeviceDigit(base[3]))
        return false;
    return SiteNamesEqual(base.substr(0, 3), L"COM") || SiteNamesEqual(base.substr(0, 3), L"LPT");
}

bool HasSiteIdCharacter(std::wstring_view id)
{
    for (wchar_t c : id)
    {
        const wchar_t folded = (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
        if (SiteIdCharacters.find(folded) != std::wstring_view::npos)
            return true;
    }
    return false;
}

std::wstring WithoutTrailing(std::wstring path, std::wstring_view characters)
{
    while (!path.empty() && characters.find(path.back()) != std::wstring_view::npos)
        path.pop_back();
    return path;
}

// path is folder or lies below it.
bool IsAtOrBelow(std::wstring_view path, std::wstring_view folder)
{
    // An empty folder is a prefix of every path and would match them all.
    if (folder.empty() || !SiteNameStartsWith(path, folder))
        return false;
    // The character after the prefix must be a backslash; otherwise "C:\Windows2" would count as
    // lying below "C:\Windows".
    return path.size() == folder.size() || path[folder.size()] == L'\\';
}

// "C:" or "C:folder": resolved against a current folder of that drive, which nothing here controls.
bool IsDriveRelative(std::wstring_view path)
{
    return path.size() >= 2 && path[1] == L':' && (path.size() == 2 || (path[2] != L'\\' && path[2] != L'/'));
}

bool IsDevicePath(std::wstring_view path)
{
    return path.substr(0, 4) == L"\\\\?\\" || path.substr(0, 4) == L"\\\\.\\" || path.substr(0, 4) == L"\\??\\";
}

std::vector<std::wstring> WindowsFolders()
{
    std::vector<std::wstring> folders;
    wchar_t buffer[MAX_PATH];
    // In a Remote Desktop session the first call can return a folder private to the user, so the
    // shared system folder is asked for as well.
    for (auto query : {&GetWindowsDirectoryW, &GetSystemWindowsDirectoryW})
    {
        const UINT length = query(buffer, MAX_PATH);
        // With too small a buffer these calls return the size they need, so a length of MAX_PATH
        // or more means the buffer holds no path.
        if (length > 0 && length < MAX_PATH)
            folders.push_back(WithoutTrailing(std::wstring(buffer, length), L"\\"));
    }
    return folders;
}

template <int View> void AddProgramFilesFolders(std::vector<std::wstring>& folders)
{
    for (const wchar_t* name : {L"ProgramFilesDir", L"ProgramFilesDir (x86)", L"ProgramW6432Dir"})
    {
        // The try block is inside the loop so that one missing value does not end the search for
        // the others.
        try
        {
            std::wstring folder;
            Ravix::CRegRead<1, View> read(CurrentVersionKeyPath, name, folder);
            if (!folder.empty())
                folders.push_back(WithoutTrailing(folder, L"\\"));
        }
        catch (const std::exception&)
        {
            // Not every system has every one of them.
        }
    }
}

std::vector<std::wstring> ProgramFilesFolders()
{
    std::vector<std::wstring> folders;
    // Both registry views are read because a 32-bit process sees other values in its own. Folders
    // found twice do no harm, as the list is only searched for a match.
    AddProgramFilesFolders<Ravix::RegView::Own>(folders);
    AddProgramFilesFolders<Ravix::RegView::Bits64>(folders);
    return folders;
}
} // namespace

std::wstring RefusalTextFor(std::wstring_view commandLineText, Entrance entrance)
{
    if (entrance == Entrance::Window)
    {
        for (const Subject& subject : Subjects)
        {
            if (commandLineText.substr(0, subject.commandLine.size()) == subject.commandLine)
                return std::wstring(subject.window).append(commandLineText.substr(subject.commandLine.size()));
        }
    }
    return std::wstring(commandLineText);
}

bool IsSafeSiteId(std::wstring_view id)
{
    // The empty id must be turned away first: front() and back() below need at least one
    // character.
    if (id.empty() || id.size() > MaxSiteIdLength || HasUnpairedSurrogate(id))
        return false;
    for (wchar_t c : id)
    {
        if (IsControlCharacter(c) || ForbiddenCharacters.find(c) != std::wstring_view::npos)
            return false;
    }
    // Windows drops trailing spaces and dots from file names, so "Lab." and "Lab" would end up as
    // one folder.
    for (wchar_t end : {id.front(), id.back()})
    {
        if (end == L' ' || end == L'.')
            return false;
    }
    return !IsDeviceName(id);
}

std::optional<SiteRefusal> SiteIdRefusal(std::wstring_view id, Entrance entrance)
{
    // An id such as "é" would normalise to nothing and so get the default site's service name.
    if (id.empty() || !HasSiteIdCharacter(id))
        return UsageRefusal(InvalidSiteNameText, entrance);
    if (!IsSafeSiteId(id))
        return UsageRefusal(UnsafeSiteIdText, entrance);
    return std::nullopt;
}

CheckedFolder CheckSiteFolder(std::wstring_view given, Entrance entrance)
{
    const size_t first = given.find_first_not_of(BlankCharacters);
    const std::wstring trimmed = first == std::wstring_view::npos
                                     ? std::wstring()
                                     : WithoutTrailing(std::wstring(given.substr(first)), BlankCharacters);
    // This has to come before the path is made absolute, since "D:site" can no longer be
    // recognised once it is resolved.
    if (IsDriveRelative(trimmed))
        return {{}, UsageRefusal(InstallDirIsDriveRelativeText, entrance, trimmed)};
    std::wstring absolute;
    if (trimmed.empty() || Ravix::MakeAbsolutePath(trimmed, absolute) != 0)
        return {{}, UsageRefusal(InstallDirNotAPathText, entrance, given)};
    // Trailing separators, spaces and dots would defeat the equality test below: "C:\Program
    // Files\" must compare as "C:\Program Files". The absolute text itself stays uncut for the
    // messages.
    std::wstring folder = WithoutTrailing(absolute, L"\\ .");
    if (IsDevicePath(absolute))
        return {{}, UsageRefusal(InstallDirIsDeviceText, entrance, absolute)};
    if (IsRootPath(folder))
        return {{}, UsageRefusal(InstallDirIsRootText, entrance, absolute)};
    for (const std::wstring& windows : WindowsFolders())
    {
        if (IsAtOrBelow(folder, windows))
            return {{}, UsageRefusal(InstallDirInWindowsText, entrance, folder)};
    }
    for (const std::wstring& programFiles : ProgramFilesFolders())
    {
        // Only the Program Files folder itself is refused, unlike the whole tree below Windows,
        // because default site folders lie directly below it.
        if (SiteNamesEqual(folder, programFiles))
            return {{}, UsageRefusal(InstallDirIsProgramFilesText, entrance, folder)};
    }
    if (folder.find(L'%') != std::wstring::npos)
        return {{}, UsageRefusal(InstallDirHoldsPercentText, entrance, folder)};
    return {std::move(folder), std::nullopt};
}

std::optional<SiteRefusal> SharedServiceNameRefusal(const ExistingInstallations& installations,
                                                    std::wstring_view siteName)
{
    const std::wstring serviceName = ServiceNameOfAnyNaming(siteName);
    for (const ExistingInstallation& installation : installations)
    {
        // An installation of this very site, under its key name or its name in the other naming,
        // is no clash but the one to be upgraded or replaced.
        if (SiteNamesEqual(siteName, installation.uninstallKeyName) ||
            SiteNamesEqual(siteName, installation.counterpartName))
            continue;
        // "Tandrel SSH Server - Köln" is refused beside an installed "Tandrel SSH Server - Kln",
        // since both come to "TnSshServer-Kln".
        if (SiteNamesEqual(serviceName, ServiceNameOfAnyNaming(installation.uninstallKeyName)))
            return SiteRefusal{ExitCode::UsageError, std::wstring(SharedServiceNamePrefix).append(siteName) +
                                                         std::wstring(SharedServiceNameMiddle) + serviceName +
                                                         std::wstring(SharedServiceNameWith) +
                                                         installation.uninstallKeyName +
                                                         std::wstring(SharedServiceNameSuffix)};
    }
    return std::nullopt;
}
