// The uninstaller's command line:
//   uninst.exe "<uninstall key name>" [-unat] [-result=<mapping>] [-done=<event>] [-reinstall] [-skipUnregSvc]
//              [-journal ["-siteDir=<folder>"]]
// -journal: only undo what an interrupted run of the site's installer journalled (core/RunJournal.h), and
// only what belongs to the site (JournalOwnership.h); the installer runs the package's uninstaller so before
// it installs the site again, naming the site's folder as it computes it with -siteDir.
// Handle values are hexadecimal. The copy that runs from the temporary folder gets two more switches:
// -waitFor=<handle of the first process> and "-mainFile=<path of the first process's executable>", and
// -firstWaits when the channel it reports to is the first process's own.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "foundation/WException.h"

struct UninstallArguments
{
    std::wstring keyName;
    bool unattended = false;
    bool reinstall = false;
    bool skipUnregSvc = false;
    bool journalOnly = false;
    std::wstring siteDir; // with -journal: the site's folder as the installer computes it
    HANDLE resultMapping = nullptr; // inherited, written before doneEvent is set
    HANDLE doneEvent = nullptr;
    // Set in the copy only.
    HANDLE mainProcess = nullptr;
    bool firstWaits = false; // the channel is the first process's own, which waits for the result
    std::wstring mainFile;
    // The first process's parent, when it gave a result channel (an installer that may hold the site's
    // lock); 0 otherwise. Passed on to the copy.
    DWORD callerProcess = 0;

    bool IsCopy() const { return !mainFile.empty(); }
    bool HasResultChannel() const { return resultMapping != nullptr && doneEvent != nullptr; }
};

namespace UninstallArgumentsText {
inline constexpr std::wstring_view Usage =
    L"Usage: uninst \"<uninstall key name>\" [-unat] [-result=<mapping>] [-done=<event>] [-reinstall] "
    L"[-skipUnregSvc] [-journal [\"-siteDir=<folder>\"]]";
inline constexpr std::wstring_view UnknownSwitch = L"Unknown switch: ";
inline constexpr std::wstring_view BadValue = L"Invalid value of switch: ";
inline constexpr std::wstring_view MissingKeyName = L"The uninstall key name is missing.";
inline constexpr std::wstring_view ExtraArgument = L"Unexpected argument: ";
inline constexpr std::wstring_view HalfChannel = L"-result and -done must be given together.";
} // namespace UninstallArgumentsText

class UninstallUsageError : public WStrException
{
public:
    using WStrException::WStrException;
};

// Raises UninstallUsageError.
UninstallArguments ParseUninstallArguments(int argc, const wchar_t* const* argv);

// Whether any argument is a -result or -done switch: such a caller reads the result protocol's exit codes,
// whatever else the command line holds.
bool NamesResultChannel(int argc, const wchar_t* const* argv);

// The arguments of the copy: these arguments, -unat when the first process already asked, and the two
// switches naming the first process.
std::wstring CopyArguments(const UninstallArguments& arguments, HANDLE mainProcess, const std::wstring& mainFile);
