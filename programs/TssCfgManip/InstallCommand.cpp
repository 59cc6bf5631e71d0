/*
 * Carries out the install command: it gathers settings and host keys from the given files, the
 * site and the defaults, and saves them at the end. Files that cannot be used become warnings,
 * collected as bits, and the run goes on. Nothing is saved before the warnings have been weighed,
 * so an abort or a failed key generation leaves the site's files as they were. The exit code is
 * either a failure code, an abort code or the warning bits of a completed save.
 */
#include "programs/TssCfgManip/InstallCommand.h"

#include <cwchar>

#include "foundation/Console.h"
#include "programs/common/ProgramSwitch.h"
#include "programs/TssCfgManip/ConfigFiles.h"
#include "programs/TssCfgManip/HostKeys.h"
#include "programs/TssCfgManip/Settings.h"
#include "programs/TssCfgManip/SiteConfiguration.h"
#include "programs/TssCfgManip/TssCfgExitCodes.h"

using namespace InstallCommandText;

namespace {

bool ParseMask(const std::wstring& text, DWORD& mask)
{
    // Nine digits give at most 999,999,999, which fits a DWORD, so the sum below cannot overflow.
    if (text.empty() || text.size() > 9)
        return false;
    DWORD value = 0;
    for (wchar_t c : text)
    {
        if (c < L'0' || c > L'9')
            return false;
        // For "12" the value goes from 0 to 1 and then to 12. The caller's mask is set only when
        // the whole text is digits.
        value = value * 10 + (c - L'0');
    }
    mask = value;
    return true;
}

// Collects warnings: printed at once, and in an interactive run put to the user.
class Warnings
{
public:
    explicit Warnings(const InstallOptions& options) : options_(options) {}

    void Add(DWORD bit, const std::wstring& text)
    {
        PrintLine(text);
        bits_ |= bit;
        // The user is asked only in an interactive run without force; a refusal is noted, and
        // later warnings are still collected.
        if (options_.interactive && !options_.force && !Confirmed(text))
            declined_ |= bit;
    }

    // The exit code for these warnings: an abort when the user declined or the mask selects one.
    DWORD ExitCode() const
    {
        // With warning bits 5 and a mask of 4 the aborting bits are 4, and the code is the abort
        // base plus 4; with a mask of 0 and nothing declined it is 5. Force ignores both mask and
        // refusals.
        const DWORD aborting = options_.force ? 0 : (declined_ | (bits_ & options_.abortOnWarningMask));
        if (aborting == 0)
            return bits_;
        PrintLine(Aborting);
        return TssCfgExitCode::AbortOnWarningBase + aborting;
    }

private:
    static bool Confirmed(const std::wstring& text)
    {
        const std::wstring question = text + std::wstring(AskContinue);
        return MessageBoxW(nullptr, question.c_str(), std::wstring(AskCaption).c_str(), MB_YESNO | MB_ICONWARNING) ==
               IDYES;
    }

    const InstallOptions& options_;
    DWORD bits_ = 0;
    DWORD declined_ = 0;
};

std::wstring Named(std::wstring_view start, const std::wstring& path)
{
    return std::wstring(start) + path + std::wstring(Close);
}

void ImportSettings(Settings& settings, const std::wstring& path, std::wstring_view kind, Warnings& warnings)
{
    // An empty path means that the option was not given.
    if (path.empty())
        return;
    const std::optional<std::string> text = ReadInputFile(path);
    // Either warning lets the install go on. Import works directly on the caller's settings,
    // without the copy that the COM object makes.
    if (!text)
        warnings.Add(TssCfgExitCode::ConfigurationNotImported, std::wstring(CannotRead) + Named(kind, path));
    else if (!settings.Import(*text))
        warnings.Add(TssCfgExitCode::ConfigurationNotImported, Named(PartlyImported, path));
}

// The host keys to save: those of the keypairs file when it holds valid ones; else nothing, when the site
// has valid keys of its own, which are kept; else a new keypair.
std::optional<std::string> HostKeys(const std::wstring& keypairsFile, const std::wstring& siteKeysFile,
                                    Warnings& warnings)
{
    // A file that cannot be read or holds no valid keypair adds a warning and falls through to the
    // site's own keys.
    if (!keypairsFile.empty())
    {
        const std::optional<std::string> text = ReadInputFile(keypairsFile);
        if (!text)
            warnings.Add(TssCfgExitCode::ConfigurationNotImported,
                         std::wstring(CannotRead) + Named(KeypairsFileKind, keypairsFile));
        else if (AreValidHostKeys(*text))
            return *text;
        else
            warnings.Add(TssCfgExitCode::ConfigurationNotImported, Named(NoValidKeypair, keypairsFile));
    }
    const std::optional<std::string> siteKeys = ReadInputFile(siteKeysFile);
    if (siteKeys && AreValidHostKeys(*siteKeys))
        return std::nullopt;
    PrintLine(NewKeypair);
    return GenerateHostKeysText();
}

// The settings to start from: the site's own unless a settings file replaces them, else the defaults.
Settings BaseSettings(const InstallOptions& options, const std::optional<std::string>& siteSettings)
{
    Settings settings = Settings::Defaults();
    // A site type file alone does not replace the site's settings; it is laid over them.
    if (options.settingsFile.empty() && siteSettings)
        settings.Import(*siteSettings);
    return settings;
}

} // namespace

bool SetInstallOption(InstallOptions& options, std::wstring_view name, const std::optional<std::wstring>& value)
{
    const ProgramSwitch s{std::wstring(name), value};
    // Switches without a value are flags, those with one are options; a flag given a value, or an
    // option without one, is refused.
    if (!value)
    {
        // Sets the flag and returns true in one step.
        if (SwitchIs(s, L"force"))
            return options.force = true;
        if (SwitchIs(s, L"interactive"))
            return options.interactive = true;
        return false;
    }
    if (SwitchIs(s, L"abortOnWarningMask"))
        return ParseMask(*value, options.abortOnWarningMask);
    std::wstring* file = SwitchIs(s, L"keypairsFile")           ? &options.keypairsFile
                         : SwitchIs(s, L"settingsFile")         ? &options.settingsFile
                         : SwitchIs(s, L"siteTypeSettingsFile") ? &options.siteTypeSettingsFile
                                                                : nullptr;
    // An empty file name is refused, because the install run reads an empty path as an option not
    // given.
    if (!file || value->empty())
        return false;
    *file = *value;
    return true;
}

DWORD RunInstallCommand(const InstallOptions& options, const std::wstring& installDir, const std::wstring& serviceName)
{
    const SiteConfiguration configuration(installDir, serviceName);
    const std::optional<std::string> siteSettings = ReadInputFile(configuration.SettingsPath());
    // The site's own settings file stays as it is when nothing is imported over it.
    const bool keepSiteSettings = siteSettings && options.settingsFile.empty() && options.siteTypeSettingsFile.empty();

    Warnings warnings(options);
    Settings settings = BaseSettings(options, siteSettings);
    ImportSettings(settings, options.settingsFile, SettingsFileKind, warnings);
    // Imported last, so the site type file has the final word on a setting that both files name.
    ImportSettings(settings, options.siteTypeSettingsFile, SiteTypeFileKind, warnings);
    std::optional<std::string> hostKeys;
    try
    {
        // Done before the save, so that a missing keypair ends the run with nothing written.
        hostKeys = HostKeys(options.keypairsFile, configuration.HostKeysPath(), warnings);
    }
    catch (const KeypairError& failure)
    {
        PrintLine(std::wstring(Error) + std::wstring(failure.Description()));
        return TssCfgExitCode::KeypairNotGenerated;
    }
    // Asked once, after the last warning, since it also prints the abort message.
    const DWORD warningCode = warnings.ExitCode();
    // Warning bits must stay below the abort base, or a plain warning would be taken for an abort.
    if (warningCode >= TssCfgExitCode::AbortOnWarningBase)
        return warningCode;

    try
    {
        // An empty optional leaves that file as it is: the keys when the site's own are valid, the
        // settings when nothing was imported.
        configuration.Save(hostKeys, keepSiteSettings ? std::nullopt : std::optional<std::string>(settings.FileText()));
    }
    catch (const WException& failure)
    {
        PrintLine(std::wstring(Error) + std::wstring(failure.Description()));
        return TssCfgExitCode::ConfigurationNotSaved;
    }
    PrintLine(Named(Saved, configuration.Folder()));
    // Not zero when there were warnings, although the configuration has been saved.
    return warningCode;
}
