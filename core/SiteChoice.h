#pragma once
// The one site choice of both entrances: from the installations, the location, the site chosen and the name
// typed, which site an installation would be, into which folder, and whether it can be installed. The
// installer window shows it; the command line applies the same rules (core/SiteRules.h).
#include <optional>
#include <string>
#include <string_view>

#include "core/ExistingInstallation.h"
#include "core/SiteRules.h"

// What the window's radio buttons say.
enum class SiteRadio
{
    None, // no kind of site is chosen yet
    Existing, // upgrade or replace the installed site of the chosen list row
    NewDefault,
    NewNamed
};

// What a location designates.
enum class SiteKind
{
    Existing,
    NewNamed,
    NewDefault
};

inline constexpr std::wstring_view InstallCaption = L"Install";
inline constexpr std::wstring_view UpgradeCaption = L"Upgrade";
inline constexpr std::wstring_view ReplaceCaption = L"Replace";

inline constexpr std::wstring_view InstalledSiteInLocationStart = L"The location is the folder of the installed site '";
inline constexpr std::wstring_view InstalledSiteInLocationEnd = L"': choose it in the list to upgrade or replace it.";
inline constexpr std::wstring_view NewSiteInLocationText =
    L"The location is the folder of a new site: choose to install a new site.";
inline constexpr std::wstring_view LicenceNotAcceptedText = L"The licence agreement is not accepted.";

struct SiteChoiceInput
{
    SiteChoiceInput(const ExistingInstallations& installations, std::wstring_view location)
        : installations(installations), location(location)
    {}

    const ExistingInstallations& installations;
    std::wstring_view location;
    // Nothing: the radio buttons follow what the location designates.
    std::optional<SiteRadio> radio;
    // With SiteRadio::Existing: the list row chosen; -1 when none is.
    int chosenRow = -1;
    // With SiteRadio::NewNamed: the text of the name box, which obeys the site-id rule as typed.
    std::optional<std::wstring_view> typedName;
    bool accepted = true;
};

struct SiteChoice
{
    SiteKind designated = SiteKind::NewDefault;
    int installation = -1; // the list row of the designated installed site
    std::wstring siteName; // the installed site's key name, or the new site's name
    std::wstring namedSiteId; // with SiteKind::NewNamed: the last folder's text after its prefix
    std::wstring folder; // the location made absolute and canonical
    std::wstring_view caption = InstallCaption;
    // Why Install is disabled, with the exit code an unattended run ends with for it.
    std::optional<SiteRefusal> refusal;

    bool InstallEnabled() const { return !refusal; }
};

// Looks at the text and at the system's folders only; the drive and the server are probed by
// TargetFolderRefusal (core/TargetFolderCheck.h) at the Install click.
SiteChoice ChooseSite(const SiteChoiceInput& input);
