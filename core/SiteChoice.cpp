/*
 * Works out from a typed location which site an installation would concern, and whether the
 * window's input has to be refused. ChooseSite makes the location canonical, lets Designate match
 * it against the installed sites and the name prefixes, derives the site name and caption, and
 * finally asks Refusal for the first objection. Each step reads what the earlier ones stored in
 * the SiteChoice, so their order matters. Nothing is changed on the machine by the code here.
 */
#include "core/SiteChoice.h"

#include "winsys/Path.h"
#include "winsys/PathMakeAbs.h"
#include "core/ExitCodes.h"
#include "core/ProductInfo.h"
#include "core/SiteNames.h"
#include "core/TargetFolderCheck.h"
#include "core/VersionOrder.h"

namespace {
// Separators, spaces and dots are stripped in any mixture: "C:\Sites\a. \" becomes "C:\Sites\a".
std::wstring WithoutTrailingSeparators(std::wstring path)
{
    while (!path.empty() && (path.back() == L'\\' || path.back() == L' ' || path.back() == L'.'))
        path.pop_back();
    return path;
}

// The location as the installation would take it: absolute, without trailing separators (a drive's root
// keeps its backslash).
std::wstring AbsoluteFolder(std::wstring_view location)
{
    std::wstring absolute;
    // A location that cannot be made absolute is kept as typed, so there is still a text to
    // compare and to judge.
    if (location.empty() || Ravix::MakeAbsolutePath(std::wstring(location), absolute) != 0)
        absolute = location;
    absolute = WithoutTrailingSeparators(std::move(absolute));
    // Stripping turns "C:\" into "C:", which Windows reads as the current folder on that drive, so
    // the backslash is put back.
    if (absolute.size() == 2 && absolute[1] == L':')
        absolute += L'\\';
    return absolute;
}

// Either of the record's two names may be the default one.
bool IsDefaultSite(const ExistingInstallation& record)
{
    const std::wstring& defaultName = DefaultSiteNames().defaultName;
    return SiteNamesEqual(record.uninstallKeyName, defaultName) || SiteNamesEqual(record.counterpartName, defaultName);
}

// Only the record's folders are made canonical here; the folder passed in has to be so already, as
// choice.folder is.
bool IsOwnFolder(const ExistingInstallation& record, std::wstring_view folder)
{
    return SiteNamesEqual(AbsoluteFolder(record.targetDir), folder) ||
           SiteNamesEqual(AbsoluteFolder(record.installDir), folder);
}

// Which site the location designates, as the window's radio buttons and list show it.
void Designate(const SiteChoiceInput& input, SiteChoice& choice)
{
    // The last folder as typed: the canonical form drops the trailing spaces and dots a site id may not have.
    const std::wstring last = SplitPath(input.location).lastComponent;
    const ExistingInstallations& installations = input.installations;
    // The first row holding the default site, or -1. It is only remembered during the scan, since
    // a later row may match the location directly and takes precedence.
    int defaultRow = -1;
    for (size_t i = 0; i < installations.size(); ++i)
    {
        const ExistingInstallation& record = installations[i];
        // The folder or the bare last name is enough, so a location elsewhere that ends in an
        // installed site's name designates that site. The first matching row wins.
        if (IsOwnFolder(record, choice.folder) || SiteNamesEqual(record.uninstallKeyName, last) ||
            SiteNamesEqual(record.counterpartName, last))
        {
            choice.designated = SiteKind::Existing;
            choice.installation = static_cast<int>(i);
            return;
        }
        if (defaultRow == -1 && IsDefaultSite(record))
            defaultRow = static_cast<int>(i);
    }
    const DefaultSiteNamesRecord& names = DefaultSiteNames();
    for (const std::wstring* prefix : {&names.namePrefix, &names.formerNamePrefix})
    {
        if (SiteNameStartsWith(last, *prefix))
        {
            choice.designated = SiteKind::NewNamed;
            // With a prefix "P-", the folder "P-test" gives the id "test". The prefix alone gives
            // an empty id, which is left to SiteIdRefusal.
            choice.namedSiteId = last.substr(prefix->size());
            return;
        }
    }
    // A folder without a prefix belongs to the default site.
    choice.designated = defaultRow >= 0 ? SiteKind::Existing : SiteKind::NewDefault;
    // Stays -1 for a new default site, so the row may be used as an index only when the kind is
    // Existing.
    choice.installation = defaultRow;
}

// Compares the radio button with what the location designates; without a radio choice there is
// nothing to contradict.
std::optional<SiteRefusal> RadioRefusal(const SiteChoiceInput& input, const SiteChoice& choice)
{
    if (!input.radio)
        return std::nullopt;
    const SiteRadio radio = *input.radio;
    if (choice.designated == SiteKind::Existing)
    {
        // A negative chosenRow means that no row is selected and agrees with any installed site;
        // otherwise it has to be the very row that was found.
        if (radio == SiteRadio::Existing && (input.chosenRow < 0 || input.chosenRow == choice.installation))
            return std::nullopt;
        return SiteRefusal{ExitCode::UsageError, std::wstring(InstalledSiteInLocationStart) + choice.siteName +
                                                     std::wstring(InstalledSiteInLocationEnd)};
    }
    const SiteRadio wanted = choice.designated == SiteKind::NewNamed ? SiteRadio::NewNamed : SiteRadio::NewDefault;
    if (radio == wanted)
        return std::nullopt;
    return SiteRefusal{ExitCode::UsageError, std::wstring(NewSiteInLocationText)};
}

// The first objection found is the one returned, so the order of the checks decides which message
// the user sees.
std::optional<SiteRefusal> Refusal(const SiteChoiceInput& input, const SiteChoice& choice)
{
    // The typed name is judged apart from the id in the folder below, because the two texts may
    // differ.
    if (input.radio == SiteRadio::NewNamed && input.typedName)
    {
        if (std::optional<SiteRefusal> refusal = SiteIdRefusal(*input.typedName, Entrance::Window))
            return refusal;
    }
    if (choice.designated == SiteKind::NewNamed)
    {
        if (std::optional<SiteRefusal> refusal = SiteIdRefusal(choice.namedSiteId, Entrance::Window))
            return refusal;
    }
    // The kind is tested first, which keeps a row of -1 from being used as an index.
    const bool ownFolder = choice.designated == SiteKind::Existing &&
                           IsOwnFolder(input.installations[static_cast<size_t>(choice.installation)], choice.folder);
    // A site staying in its own folder skips the folder and length checks; only the percent sign
    // is still refused there. An installed site matched by name alone, in another folder, gets the
    // full checks.
    if (!ownFolder)
    {
        if (std::optional<SiteRefusal> refusal = CheckSiteFolder(input.location, Entrance::Window).refusal)
            return refusal;
        if (std::optional<SiteRefusal> refusal = TargetFolderLengthRefusal(choice.folder))
            return refusal;
    }
    else if (choice.folder.find(L'%') != std::wstring::npos)
    {
        return SiteRefusal{ExitCode::UsageError,
                           RefusalTextFor(InstallDirHoldsPercentText, Entrance::Window) + choice.folder};
    }
    // An installed site is exempt, since its name was taken from one of the records passed here.
    if (choice.designated != SiteKind::Existing)
    {
        if (std::optional<SiteRefusal> refusal = SharedServiceNameRefusal(input.installations, choice.siteName))
            return refusal;
    }
    if (std::optional<SiteRefusal> refusal = RadioRefusal(input, choice))
        return refusal;
    // The licence comes last, so errors in the input are reported before a missing acceptance.
    if (!input.accepted)
        return SiteRefusal{ExitCode::EulaNotAccepted, std::wstring(LicenceNotAcceptedText)};
    return std::nullopt;
}
} // namespace

SiteChoice ChooseSite(const SiteChoiceInput& input)
{
    SiteChoice choice;
    choice.folder = AbsoluteFolder(input.location);
    Designate(input, choice);
    const DefaultSiteNamesRecord& names = DefaultSiteNames();
    switch (choice.designated)
    {
    case SiteKind::Existing: {
        const ExistingInstallation& record = input.installations[static_cast<size_t>(choice.installation)];
        choice.siteName = record.uninstallKeyName;
        // Only an older installed version gets the upgrade caption; an equal or newer one is shown
        // as a replacement.
        choice.caption = VersionLess(record.version, ProductVersion) ? UpgradeCaption : ReplaceCaption;
        break;
    }
    case SiteKind::NewNamed:
        // A folder with the former prefix also gets a site name with the current one, as only the
        // id was kept.
        choice.siteName = names.namePrefix + choice.namedSiteId;
        break;
    case SiteKind::NewDefault:
        choice.siteName = names.defaultName;
        break;
    }
    // Has to follow the switch, because the checks read siteName.
    choice.refusal = Refusal(input, choice);
    return choice;
}
