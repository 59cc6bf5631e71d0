// The cases of the one site choice: installations on the machine, the location, the site chosen and the name
// typed, with the decision both entrances must reach. The unit test feeds every row to ChooseSite; the window
// test plays the rows marked for it in the real installer window and the command-line test gives their
// location (or name) to an unattended run. Header only.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "core/ExistingInstallation.h"
#include "core/SiteNames.h"

namespace site_choice_cases {

// The window's radio buttons (nothing: they follow the location), and what a location designates; the same
// as the choice's own (core/SiteChoice.h), which the window tests cannot include beside their own SiteChoice.
enum class Radio
{
    None,
    Existing,
    NewDefault,
    NewNamed
};
// The order differs from Radio's: NewNamed is 1 here and 3 there. Convert between the two by name,
// not by casting the number.
enum class Kind
{
    Existing,
    NewNamed,
    NewDefault
};

// The short form of an installation as the rows write it; InstallationsOf expands it to the record
// type the choice works on. It holds pointers to literals, so copying it into a row copies no
// text.
struct Installed
{
    // Also the name expected in Case::siteName when this installation is the one designated.
    const wchar_t* keyName;
    const wchar_t* version;
    const wchar_t* folder;
};

// These constants hold only literal pointers and are therefore initialised before any dynamic
// initialisation runs, so Cases() can copy them even when a static initialiser calls it.
inline const Installed DefaultSite{L"Tandrel SSH Server", L"6.20", L"C:\\Sites\\Tandrel SSH Server"};
inline const Installed LabSite{L"Tandrel SSH Server - Lab", L"6.31", L"C:\\Sites\\Tandrel SSH Server - Lab"};
// Named in the former naming. A location ending in the present naming's Lab name must still find
// it, and the decision then keeps the installed name instead of the new one.
inline const Installed FormerLabSite{L"Halvern-Lab", L"5.50", L"C:\\Old\\Halvern-Lab"};
// The space matters: the names ending in "a b" and in "ab" differ, yet both lead to the service
// name TnSshServer-ab. The row that types "ab" relies on this clash.
inline const Installed SpacedSite{L"Tandrel SSH Server - a b", L"6.31", L"C:\\Sites\\Tandrel SSH Server - a b"};
inline const Installed RootSite{L"Tandrel SSH Server - Root", L"6.31", L"C:\\"};

// Where the entrances meet a row: the window plays it, the unattended run takes -installDir=location (or
// -site=typedName with the named radio).
enum Entrances
{
    // No bit is set, so a test for InWindow or Unattended skips the row, while the unit test still
    // takes it.
    ChoiceOnly = 0,
    InWindow = 1,
    Unattended = 2,
    // The values are bits: 1 | 2 = 3. Test with a mask, since comparing for equality with InWindow
    // would miss the rows played at both entrances.
    Both = InWindow | Unattended
};

// The rows fill these fields by position, so a field inserted or moved here shifts the values of
// every row. Only a field added at the end with a default leaves them as they are.
struct Case
{
    const char* name;
    // What is on the machine before the choice; the order counts, because row is an index into it.
    std::vector<Installed> installed;
    std::wstring location;
    // Rows without a chosen button hold std::nullopt, and the location alone then decides.
    std::optional<Radio> radio;
    const wchar_t* typedName; // with Radio::NewNamed; nullptr: none
    // The decision.
    Kind designated;
    // Counted from 0 in installed: with {DefaultSite, LabSite} the Lab folder expects 1. It stays
    // valid for the result of InstallationsOf, which keeps the order.
    int row; // the designated installed site's row; -1 for a new site
    // The full name, not the typed part: "Lab" typed stands here with its prefix. Refused rows
    // have it too, so the designation is checked apart from the refusal.
    const wchar_t* siteName;
    // The refusals use two of the installer's return codes: 210 for a usage error and 140 for a
    // licence not accepted.
    DWORD exitCode; // 0: Install is enabled
    // Only a beginning, as some texts go on with the path or further details; compare that many
    // characters and not the whole. It is nullptr exactly in the rows whose exitCode is 0.
    const wchar_t* reasonStart; // the refusal's text begins with it (the window's wording)
    int entrances;
    // Last and with a default, so that only the licence row has to spell it out. That row has a
    // location which is accepted elsewhere in the table, so its 140 can come from the licence
    // alone.
    bool accepted = true;
};

inline const std::vector<Case>& Cases()
{
    // Some rows pin down which rule wins. With a '%' typed, the location holds it as well, but the
    // refusal must speak of the site name. A last folder that is no site name designates the
    // default site: C:\windows is NewDefault, or Existing with row 0 where the default site is
    // installed. The Köln row needs a comparison that ignores case beyond ASCII, since ö and Ö
    // have to match.
    static const std::vector<Case> cases = {
        {"nothing installed, the default folder",
         {},
         L"C:\\Sites\\Tandrel SSH Server",
         std::nullopt,
         nullptr,
         Kind::NewDefault,
         -1,
         L"Tandrel SSH Server",
         0,
         nullptr,
         ChoiceOnly},
        {"a drive root",
         {},
         L"C:\\",
         std::nullopt,
         nullptr,
         Kind::NewDefault,
         -1,
         L"Tandrel SSH Server",
         210,
         L"The location names the root of a drive or share: C:\\",
         Both},
        {"a drive root with the default site installed",
         {DefaultSite},
         L"C:\\",
         std::nullopt,
         nullptr,
         Kind::Existing,
         0,
         L"Tandrel SSH Server",
         210,
         L"The location names the root of a drive or share: C:\\",
         ChoiceOnly},
        {"the Windows folder",
         {},
         L"C:\\windows",
         std::nullopt,
         nullptr,
         Kind::NewDefault,
         -1,
         L"Tandrel SSH Server",
         210,
         L"The location names the Windows folder or a folder below it: ",
         Both},
        {"below the Windows folder",
         {},
         L"C:\\Windows\\System32\\Tandrel SSH Server - x",
         std::nullopt,
         nullptr,
         Kind::NewNamed,
         -1,
         L"Tandrel SSH Server - x",
         210,
         L"The location names the Windows folder or a folder below it: ",
         ChoiceOnly},
        {"the program-files folder itself",
         {},
         L"C:\\Program Files",
         std::nullopt,
         nullptr,
         Kind::NewDefault,
         -1,
         L"Tandrel SSH Server",
         210,
         L"The location names the program-files folder itself: ",
         ChoiceOnly},
        {"an empty location",
         {},
         L"",
         std::nullopt,
         nullptr,
         Kind::NewDefault,
         -1,
         L"Tandrel SSH Server",
         210,
         L"The location does not name a folder: ",
         InWindow},
        {"a drive-relative location",
         {},
         L"C:Tandrel SSH Server",
         std::nullopt,
         nullptr,
         Kind::NewDefault,
         -1,
         L"Tandrel SSH Server",
         210,
         L"The location names a folder relative to the current folder of a drive: ",
         Both},
        {"a device path",
         {},
         L"\\\\?\\C:\\Sites\\Tandrel SSH Server",
         std::nullopt,
         nullptr,
         Kind::NewDefault,
         -1,
         L"Tandrel SSH Server",
         210,
         L"The location names a device or a path of the ",
         ChoiceOnly},
        {"a '%' in the location",
         {},
         L"C:\\a%SystemRoot%b\\Tandrel SSH Server",
         std::nullopt,
         nullptr,
         Kind::NewDefault,
         -1,
         L"Tandrel SSH Server",
         210,
         L"The location holds a '%'",
         Both},
        {"a named site",
         {},
         L"D:\\Apps\\Tandrel SSH Server - Lab",
         std::nullopt,
         nullptr,
         Kind::NewNamed,
         -1,
         L"Tandrel SSH Server - Lab",
         0,
         nullptr,
         ChoiceOnly},
        {"a named site in the former naming",
         {},
         L"D:\\Apps\\Halvern-Lab",
         std::nullopt,
         nullptr,
         Kind::NewNamed,
         -1,
         L"Tandrel SSH Server - Lab",
         0,
         nullptr,
         ChoiceOnly},
        {"the prefix alone",
         {},
         L"D:\\Apps\\Tandrel SSH Server - ",
         std::nullopt,
         nullptr,
         Kind::NewNamed,
         -1,
         L"Tandrel SSH Server - ",
         210,
         L"The site name is either empty or consists of invalid characters.",
         ChoiceOnly},
        {"'!!!' typed next to the installed default site",
         {DefaultSite},
         L"C:\\Sites\\Tandrel SSH Server - !!!",
         Radio::NewNamed,
         L"!!!",
         Kind::NewNamed,
         -1,
         L"Tandrel SSH Server - !!!",
         210,
         L"The site name is either empty or consists of invalid characters.",
         Both},
        {"'*?' typed",
         {},
         L"C:\\Sites\\Tandrel SSH Server - *?",
         Radio::NewNamed,
         L"*?",
         Kind::NewNamed,
         -1,
         L"Tandrel SSH Server - *?",
         210,
         L"The site name is either empty or consists of invalid characters.",
         Both},
        {"'a<b>c|d' typed",
         {},
         L"C:\\Sites\\Tandrel SSH Server - a<b>c|d",
         Radio::NewNamed,
         L"a<b>c|d",
         Kind::NewNamed,
         -1,
         L"Tandrel SSH Server - a<b>c|d",
         210,
         L"The site name may not hold control characters",
         ChoiceOnly},
        {"'x:y' typed",
         {},
         L"C:\\Sites\\Tandrel SSH Server - x:y",
         Radio::NewNamed,
         L"x:y",
         Kind::NewNamed,
         -1,
         L"Tandrel SSH Server - x:y",
         210,
         L"The site name may not hold control characters",
         ChoiceOnly},
        {"a '%' typed",
         {},
         L"C:\\Sites\\Tandrel SSH Server - a%SystemRoot%b",
         Radio::NewNamed,
         L"a%SystemRoot%b",
         Kind::NewNamed,
         -1,
         L"Tandrel SSH Server - a%SystemRoot%b",
         210,
         L"The site name may not hold control characters",
         Both},
        // The location then ends in "b": the name as typed is what is refused.
        {"a backslash typed",
         {},
         L"C:\\Sites\\Tandrel SSH Server - a\\b",
         Radio::NewNamed,
         L"a\\b",
         Kind::NewDefault,
         -1,
         L"Tandrel SSH Server",
         210,
         L"The site name may not hold control characters",
         InWindow},
        {"a name that shares an installed site's service",
         {SpacedSite},
         L"C:\\Sites\\Tandrel SSH Server - ab",
         Radio::NewNamed,
         L"ab",
         Kind::NewNamed,
         -1,
         L"Tandrel SSH Server - ab",
         210,
         L"The site 'Tandrel SSH Server - ab' would use the service and registry key 'TnSshServer-ab'",
         Both},
        {"the installed default site's folder",
         {DefaultSite},
         L"C:\\Sites\\Tandrel SSH Server",
         std::nullopt,
         nullptr,
         Kind::Existing,
         0,
         L"Tandrel SSH Server",
         0,
         nullptr,
         ChoiceOnly},
        {"an installed site's folder with the new-site radio",
         {DefaultSite, LabSite},
         L"C:\\Sites\\Tandrel SSH Server - Lab",
         Radio::NewNamed,
         L"Lab",
         Kind::Existing,
         1,
         L"Tandrel SSH Server - Lab",
         210,
         L"The location is the folder of the installed site 'Tandrel SSH Server - Lab'",
         ChoiceOnly},
        {"the former naming's installed site",
         {FormerLabSite},
         L"D:\\Apps\\Tandrel SSH Server - Lab",
         std::nullopt,
         nullptr,
         Kind::Existing,
         0,
         L"Halvern-Lab",
         0,
         nullptr,
         ChoiceOnly},
        {"an installed site spelt in other letters' case",
         {{L"Tandrel SSH Server - Köln", L"6.31", L"C:\\Sites\\Tandrel SSH Server - Köln"}},
         L"C:\\Sites\\Tandrel SSH Server - KÖLN",
         std::nullopt,
         nullptr,
         Kind::Existing,
         0,
         L"Tandrel SSH Server - Köln",
         0,
         nullptr,
         ChoiceOnly},
        // An installed site in a folder the rules refuse can still be replaced (and removed).
        {"an installed site in a drive root",
         {RootSite},
         L"C:\\",
         std::nullopt,
         nullptr,
         Kind::Existing,
         0,
         L"Tandrel SSH Server - Root",
         0,
         nullptr,
         ChoiceOnly},
        {"the licence not accepted",
         {},
         L"C:\\Sites\\Tandrel SSH Server",
         std::nullopt,
         nullptr,
         Kind::NewDefault,
         -1,
         L"Tandrel SSH Server",
         140,
         L"The licence agreement is not accepted.",
         ChoiceOnly,
         false},
    };
    return cases;
}

// Turns a row's installations into the input of the choice. Each call builds a new list, so a test
// may change its copy without touching the shared table; a row with nothing installed gives an
// empty list.
inline ExistingInstallations InstallationsOf(const Case& c)
{
    ExistingInstallations installations;
    for (const Installed& installed : c.installed)
    {
        // Made anew in each round, so fields not set below keep their defaults and nothing carries
        // over from the installation before.
        ExistingInstallation record;
        record.uninstallKeyName = installed.keyName;
        // Derived from the key name instead of being listed in the table, so a row cannot give a
        // counterpart that disagrees with its key.
        record.counterpartName = CounterpartSiteName(installed.keyName);
        // The table has one folder per installation, and both fields get it; a case in which the
        // two differ cannot be written as a row.
        record.installDir = record.targetDir = installed.folder;
        record.version = installed.version;
        // Appending keeps the row's order, on which Case::row depends.
        installations.push_back(record);
    }
    return installations;
}

} // namespace site_choice_cases
