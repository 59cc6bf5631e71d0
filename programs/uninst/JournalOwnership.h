// Which commands of a run journal belong to the site being undone, judged by what the uninstaller knows of
// the site (its folder, service, uninstall entry), never by the journal itself: a journal names whatever it
// was given, so a forged or stray one must not remove another site, a system file or a key elsewhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "programs/uninst/UninstallCommandList.h"

namespace JournalOwnershipText {
inline constexpr std::wstring_view NotUndoing = L"Not undoing ";
inline constexpr std::wstring_view NotTheSites = L": it does not belong to site '";
inline constexpr std::wstring_view Close = L"'";
} // namespace JournalOwnershipText

struct SiteBelongings
{
    std::wstring siteName; // the uninstall key name
    std::wstring serviceName;
    std::vector<std::wstring> folders; // the site's folder(s): from the installer, the entry, the default
    std::wstring uninstallKey; // below HKLM
};

// A path inside one of the site's folders, judged on the full path, with no link, junction or mount point
// between the folder and it.
bool LiesInSiteFolder(const std::wstring& path, const SiteBelongings& site);

// The commands of the journal that belong to the site; each other one is added to refused as the line that
// names it ("Not undoing ...: it does not belong to site '...'"). The product's own shortcuts in a program-menu
// folder of the site's name belong to it; the share of the authentication package is judged by its record
// (core/TnLsaShare.h) where it is given back.
UninstallCommandList OwnedJournalCommands(const UninstallCommandList& journal, const SiteBelongings& site,
                                          std::vector<std::wstring>& refused);
