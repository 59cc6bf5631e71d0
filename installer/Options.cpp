/*
 * Translates the command line into the installer state records that the rest of the run reads.
 * Help requests are answered first, then simple switches, then the rename source, and last the
 * site name and directory, which are derived from each other and compared with the existing
 * installations. Bad combinations leave as CmdLine::Err. Looking an option up is also what marks
 * it as used, so an option skipped by an early return is later reported by CheckAllUsed.
 */
#include "installer/Options.h"
#include <optional>
#include <vector>
#include "foundation/Console.h"
#include "winsys/Path.h"
#include "winsys/PathMakeAbs.h"
#include "core/ExistingInstallation.h"
#include "core/ExitCodes.h"
#include "core/InstallerState.h"
#include "core/SilentExit.h"
#include "core/SiteDirectory.h"
#include "core/SiteNames.h"
#include "upgrade/JournalledMove.h"
#include "upgrade/SiteConfigurationAside.h"
#include "installer/InstallDirCheck.h"

namespace {
constexpr std::wstring_view TrimmedCharacters = L"\t\n\r ";

// The result is a view into the given text, so the caller must copy it before that text goes away.
// For " ab " first is 1 and last is 2, which gives the two characters "ab".
std::wstring_view Trim(std::wstring_view text)
{
    const size_t first = text.find_first_not_of(TrimmedCharacters);
    if (first == std::wstring_view::npos)
        return {};
    const size_t last = text.find_last_not_of(TrimmedCharacters);
    return text.substr(first, last - first + 1);
}

bool IsExistingDirectory(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void ReadAbortOnWarningMask(CmdLine& cmdLine, InstallerStateRecord& state)
{
    // The first spelling that is present decides and the other is not looked up. With
    // -abortOnWarning=4 -abortOnWarnings=16 the mask is 4, and the second option is reported as
    // unused.
    for (const wchar_t* name : {L"abortOnWarning", L"abortOnWarnings"})
    {
        std::wstring value;
        if (cmdLine.GetValue(name, value))
        {
            state.abortOnWarningMask = ParseAbortOnWarningMask(value);
            return;
        }
        if (cmdLine.IsSet(name))
        {
            // Given without a value, the option selects all eight bits of the mask.
            state.abortOnWarningMask = 255;
            return;
        }
    }
}

// Empty, or the trimmed directory, which must exist (CheckRenameExistingDir).
std::wstring ReadRenameExistingDir(CmdLine& cmdLine)
{
    std::wstring value;
    // An empty value counts as not given, whereas a value of blanks only is refused below, after
    // trimming.
    if (!cmdLine.GetValue(L"renameExistingDir", value) || value.empty())
        return {};
    std::wstring directory(Trim(value));
    // Removes a single trailing backslash, so "C:\Old\" becomes "C:\Old".
    if (!directory.empty() && directory.back() == L'\\')
        directory.pop_back();
    if (directory.empty())
        throw CmdLine::Err(std::wstring(RenameExistingDirNotDirectoryText));
    return directory;
}

// A -renameExistingDir folder that is gone is accepted only when the site's journal, or the record a move
// keeps from before the previous uninstaller runs, names exactly this move to installDir: an interrupted or
// failed run of the same command removed or moved the folder, and the run goes on without a move.
void CheckRenameExistingDir(CmdLine& cmdLine, InstallerStateRecord& state)
{
    if (state.renameExistingDir.empty() || IsExistingDirectory(state.renameExistingDir))
        return;
    // Read directly from the command line, because state.installDir is not filled until later in
    // ReadInstallerOptions.
    std::wstring installDir;
    if (cmdLine.GetValue(L"installDir", installDir) && !installDir.empty())
    {
        try
        {
            installDir = CheckedInstallDir(installDir);
        }
        catch (const CmdLine::Err&)
        {
            installDir.clear(); // reported later, after this refusal
        }
    }
    const std::wstring journalName =
        installDir.empty() ? std::wstring() : RunJournalName(SiteNameFromDirectory(installDir));
    if (installDir.empty() || (!JournalRecordsCompletedMove(journalName, state.renameExistingDir, installDir) &&
                               !RecordNamesMove(journalName, state.renameExistingDir, installDir)))
        throw CmdLine::Err(std::wstring(RenameExistingDirNotDirectoryText));
    PrintLine(std::wstring(MoveCompletedText) + state.renameExistingDir + std::wstring(MoveCompletedToText) +
              installDir);
    // With the name cleared, SettleInstallDir and the installation treat the run as one without a
    // move.
    state.renameExistingDir.clear();
}

// The site name of -site or -defaultSite in the current naming; empty when neither was given.
std::wstring ReadSiteName(CmdLine& cmdLine)
{
    const DefaultSiteNamesRecord& names = DefaultSiteNames();
    std::wstring value;
    // -site wins over -defaultSite, which is then not looked up and is reported as unused.
    if (cmdLine.GetValue(L"site", value))
    {
        if (SiteNamesEqual(value, names.defaultName) || SiteNamesEqual(value, names.formerDefaultName))
            return names.defaultName;
        // At most one prefix, current or former, is removed before the check, so "work" with
        // either prefix or with none gives the current prefix followed by "work".
        std::wstring_view id = value;
        if (SiteNameStartsWith(id, names.namePrefix))
            id.remove_prefix(names.namePrefix.size());
        else if (SiteNameStartsWith(id, names.formerNamePrefix))
            id.remove_prefix(names.formerNamePrefix.size());
        if (const std::optional<SiteRefusal> refusal = SiteIdRefusal(id, Entrance::CommandLine))
            throw CmdLine::Err(refusal->text);
        return names.namePrefix + std::wstring(id);
    }
    if (cmdLine.IsSet(L"defaultSite"))
        return names.defaultName;
    return {};
}

// Works out installDir for the site name from the given directory and the existing installations.
void SettleInstallDir(InstallerStateRecord& state, const std::wstring& siteName, bool installDirGiven)
{
    const ExistingInstallations installations = LoadExistingInstallations();
    if (const std::optional<SiteRefusal> refusal = SharedServiceNameRefusal(installations, siteName))
        throw CmdLine::Err(refusal->text);
    // With a move pending, the directory registered for the site is not consulted: the given one
    // stands, or the default under Program Files is used.
    if (!state.renameExistingDir.empty())
    {
        if (!installDirGiven)
            state.installDir = JoinPath(ProgramFilesDir(), siteName);
        return;
    }
    const std::optional<ExistingInstallation> existing = FindExistingInstallation(installations, siteName);
    if (!existing)
    {
        if (!installDirGiven)
            state.installDir = JoinPath(ProgramFilesDir(), siteName);
        return;
    }
    // The given directory may differ from the registered one only in case. What is taken over
    // afterwards is targetDir, not the given spelling.
    if (installDirGiven && _wcsicmp(existing->installDir.c_str(), state.installDir.c_str()) != 0)
        throw CmdLine::Err(std::wstring(SiteInstalledElsewhereText));
    state.installDir = existing->targetDir;
}

void ReadFullPathValue(CmdLine& cmdLine, const wchar_t* name, std::wstring& file)
{
    // Without the option, file stays as it was; if the path cannot be made absolute, it keeps the
    // text as given.
    if (!cmdLine.GetValue(name, file))
        return;
    std::wstring absolute;
    if (Ravix::MakeAbsolutePath(file, absolute) == 0)
        file = std::move(absolute);
}
} // namespace

BYTE ParseAbortOnWarningMask(std::wstring_view value)
{
    // Numbers are ORed, not added: "4,16" gives 20, as does "20", while "3,1" gives 3. Any run of
    // non-digits separates numbers, and a value without digits gives 0.
    BYTE mask = 0;
    size_t i = 0;
    while (i < value.size())
    {
        unsigned number = 0;
        while (i < value.size() && value[i] >= L'0' && value[i] <= L'9')
        {
            number = number * 10 + (value[i] - L'0');
            ++i;
            // Capping keeps number from overflowing. Digits left after the break are read as a
            // further number, which changes nothing because the mask already has all its bits set.
            if (number > 255)
            {
                number = 255;
                break;
            }
        }
        mask |= static_cast<BYTE>(number);
        while (i < value.size() && !(value[i] >= L'0' && value[i] <= L'9'))
            ++i;
    }
    return mask;
}

void ReadInstallerOptions(CmdLine& cmdLine)
{
    InstallerStateRecord& state = InstallerState();
    // Without arguments the other fields keep their values, and the window asks for the directory.
    if (cmdLine.HasNoArguments())
    {
        state.interactive = true;
        return;
    }
    state.interactive = cmdLine.IsSet(L"interactive");

    // Tested before everything that can raise a usage error, so help is shown even beside wrong
    // options.
    if (cmdLine.IsSet(L"?") || cmdLine.IsSet(L"h") || cmdLine.IsSet(L"help"))
        throw SilentExit{ExitCode::HelpShown};
    if (cmdLine.IsSet(L"help-code") || cmdLine.IsSet(L"help-codes"))
        throw SilentExit{ExitCode::ReturnCodeHelpShown};

    state.force = cmdLine.IsSet(L"force");
    ReadAbortOnWarningMask(cmdLine, state);
    state.noRollback = cmdLine.IsSet(L"noRollback");
    state.acceptEULA = cmdLine.IsSet(L"acceptEULA");
    state.renameExistingDir = ReadRenameExistingDir(cmdLine);
    CheckRenameExistingDir(cmdLine, state);

    // The mask is tested, not the option's presence, so -force with -abortOnWarning=0 is accepted.
    if (state.force && state.abortOnWarningMask != 0)
        throw CmdLine::Err(std::wstring(ForceWithAbortOnWarningText));

    // Cleared first because GetValue leaves its argument alone when the option is missing, and an
    // old value would then pass for a given directory.
    state.installDir.clear();
    cmdLine.GetValue(L"installDir", state.installDir);
    const bool installDirGiven = !state.installDir.empty();
    if (installDirGiven)
        state.installDir = CheckedInstallDir(state.installDir);

    std::wstring siteName = ReadSiteName(cmdLine);
    if (siteName.empty() && !installDirGiven)
    {
        // installDir stays empty here, which makes ChooseSiteAndDirectory show the window with a
        // suggested directory.
        if (state.interactive)
            return;
        throw CmdLine::Err(std::wstring(MissingInstallDirText));
    }
    if (siteName.empty())
        siteName = SiteNameFromDirectory(state.installDir);
    else if (installDirGiven && !SiteNamesEqual(siteName, SiteNameFromDirectory(state.installDir)))
        throw CmdLine::Err(std::wstring(MismatchingInstallDirAndSiteText));

    SettleInstallDir(state, siteName, installDirGiven);
    // Checked after SettleInstallDir, so a directory derived from the site name or taken from an
    // existing installation is covered too.
    if (state.installDir.find(L'%') != std::wstring::npos)
        throw CmdLine::Err(std::wstring(SiteFolderHoldsPercentText) + state.installDir);
}

void ReadProductOptions(CmdLine& cmdLine)
{
    TssInstallerStateRecord& state = TssInstallerState();
    state.startService = cmdLine.IsSet(L"startService");
    state.startControlPanel = cmdLine.IsSet(L"startTssCtrl");
    ReadFullPathValue(cmdLine, L"keypairs", state.keypairsFile);
    ReadFullPathValue(cmdLine, L"settings", state.settingsFile);
    ReadFullPathValue(cmdLine, L"siteTypeSettings", state.siteTypeSettingsFile);
}
