/*
 * Translates between the uninstaller's command line and UninstallArguments, in both directions.
 * ParseUninstallArguments reads the line in the first process and again in the copy, whose line
 * CopyArguments wrote, so a switch added to one needs its counterpart in the other. Anything
 * unknown, malformed or incomplete raises UninstallUsageError, while NamesResultChannel only looks
 * at switch names and so also answers for a line that the parser refuses.
 */
#include "programs/uninst/UninstallArguments.h"

#include <cwchar>

#include "winsys/CommandLineArgument.h"
#include "core/ProgramSwitches.h"
#include "programs/common/ProgramSwitch.h"

using namespace UninstallArgumentsText;

namespace {

// CopyArguments writes several switches as literals, such as -unat and -result=, which must keep
// matching these names or the copy refuses its own command line.
constexpr std::wstring_view Unattended = SwitchName(UninstallerSwitch::Unattended);
constexpr std::wstring_view Result = SwitchName(UninstallerSwitch::Result);
constexpr std::wstring_view Done = SwitchName(UninstallerSwitch::Done);
constexpr std::wstring_view Reinstall = SwitchName(UninstallerSwitch::Reinstall);
constexpr std::wstring_view SkipUnregSvc = SwitchName(UninstallerSwitch::SkipServiceUnregistration);
constexpr std::wstring_view JournalOnly = SwitchName(UninstallerSwitch::JournalOnly);
constexpr std::wstring_view WaitFor = SwitchName(UninstallerSwitch::WaitFor);
constexpr std::wstring_view MainFile = SwitchName(UninstallerSwitch::MainFile);
constexpr std::wstring_view Caller = SwitchName(UninstallerSwitch::Caller);
constexpr std::wstring_view FirstWaits = SwitchName(UninstallerSwitch::FirstWaits);
constexpr std::wstring_view SiteDir = SwitchName(UninstallerSwitch::SiteDir);

// A flag given with a value does not count: -unat=1 falls through to the unknown switch error.
bool IsFlag(const ProgramSwitch& s, std::wstring_view name)
{
    return SwitchIs(s, name) && !s.value;
}

// A missing, unreadable or null handle is refused, so nullptr in the parsed arguments can only
// mean that the switch was not given.
HANDLE HandleValue(const ProgramSwitch& s, std::wstring_view argument)
{
    const std::optional<HANDLE> handle = s.value ? ParseHandleValue(*s.value) : std::nullopt;
    if (!handle || *handle == nullptr)
        throw UninstallUsageError(std::wstring(BadValue) + std::wstring(argument));
    return *handle;
}

} // namespace

UninstallArguments ParseUninstallArguments(int argc, const wchar_t* const* argv)
{
    UninstallArguments arguments;
    bool haveKeyName = false;
    // Starts at 1 because argv[0] is the program itself.
    for (int i = 1; i < argc; ++i)
    {
        const std::wstring_view argument = argv[i];
        const std::optional<ProgramSwitch> s = ParseSwitch(argument);
        if (!s)
        {
            // An empty argument is refused even as the first one, so keyName is never empty after
            // parsing.
            if (haveKeyName || argument.empty())
                throw UninstallUsageError(std::wstring(ExtraArgument) + std::wstring(argument));
            arguments.keyName = argument;
            haveKeyName = true;
        }
        else if (IsFlag(*s, Unattended))
        {
            arguments.unattended = true;
        }
        else if (IsFlag(*s, Reinstall))
        {
            arguments.reinstall = true;
        }
        else if (IsFlag(*s, SkipUnregSvc))
        {
            arguments.skipUnregSvc = true;
        }
        else if (IsFlag(*s, JournalOnly))
        {
            arguments.journalOnly = true;
        }
        else if (IsFlag(*s, FirstWaits))
        {
            arguments.firstWaits = true;
        }
        else if (SwitchIs(*s, Result))
        {
            arguments.resultMapping = HandleValue(*s, argument);
        }
        else if (SwitchIs(*s, Done))
        {
            arguments.doneEvent = HandleValue(*s, argument);
        }
        else if (SwitchIs(*s, WaitFor))
        {
            arguments.mainProcess = HandleValue(*s, argument);
        }
        else if (SwitchIs(*s, SiteDir) && s->value && !s->value->empty())
        {
            arguments.siteDir = *s->value;
        }
        else if (SwitchIs(*s, MainFile) && s->value && !s->value->empty())
        {
            arguments.mainFile = *s->value;
        }
        else if (SwitchIs(*s, Caller) && s->value && !s->value->empty() &&
                 s->value->find_first_not_of(L"0123456789") == std::wstring::npos && s->value->size() <= 10)
        {
            // The test above lets only digits through, so wcstoul meets no sign, space or letter.
            // Ten digits are the length of the largest DWORD, 4294967295, and wcstoul returns that
            // maximum for anything larger.
            arguments.callerProcess = static_cast<DWORD>(std::wcstoul(s->value->c_str(), nullptr, 10));
        }
        else
        {
            throw UninstallUsageError(std::wstring(UnknownSwitch) + std::wstring(argument));
        }
    }
    if (!haveKeyName)
        throw UninstallUsageError(std::wstring(MissingKeyName));
    // True when exactly one of the two is null: a mapping without an event could not be signalled,
    // and an event without a mapping has no result to go with it.
    if ((arguments.resultMapping == nullptr) != (arguments.doneEvent == nullptr))
        throw UninstallUsageError(std::wstring(HalfChannel));
    return arguments;
}

bool NamesResultChannel(int argc, const wchar_t* const* argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::optional<ProgramSwitch> s = ParseSwitch(argv[i]);
        // The value is not examined, so -result with a bad handle counts as well.
        if (s && (SwitchIs(*s, Result) || SwitchIs(*s, Done)))
            return true;
    }
    return false;
}

std::wstring CopyArguments(const UninstallArguments& arguments, HANDLE mainProcess, const std::wstring& mainFile)
{
    // The copy gets -unat whatever arguments.unattended holds. The program path is not part of
    // this text; StartSelfCopy puts it in front.
    std::wstring text = QuoteArgument(arguments.keyName, Quoting::Always) + L" -unat";
    if (arguments.HasResultChannel())
        text +=
            L" -result=" + HandleValueText(arguments.resultMapping) + L" -done=" + HandleValueText(arguments.doneEvent);
    if (arguments.reinstall)
        text += L" -reinstall";
    if (arguments.skipUnregSvc)
        text += L" -skipUnregSvc";
    // This constant, like FirstWaits and Caller below, brings its own leading space.
    if (arguments.journalOnly)
        text += UninstallerSwitch::JournalOnly;
    if (arguments.firstWaits)
        text += UninstallerSwitch::FirstWaits;
    // substr(1) drops the constant's leading space so that the quotes enclose the whole switch, as
    // in "-siteDir=C:\My Site". A folder with spaces thus stays one argument.
    if (!arguments.siteDir.empty())
        text += L" " +
                QuoteArgument(std::wstring(UninstallerSwitch::SiteDir.substr(1)) + arguments.siteDir, Quoting::Always);
    // 0 stands for no caller and is left out.
    if (arguments.callerProcess != 0)
        text += std::wstring(UninstallerSwitch::Caller) + std::to_wstring(arguments.callerProcess);
    text +=
        L" -waitFor=" + HandleValueText(mainProcess) + L" " + QuoteArgument(L"-mainFile=" + mainFile, Quoting::Always);
    return text;
}
