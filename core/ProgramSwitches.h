#pragma once
// The switches the installer and the uninstaller pass to the package's programs, each written once as it
// stands on a command line; a program looks for SwitchName of it.
#include <string_view>

// " -result=" gives "result": the leading space and "-" or "/" and a trailing "=" dropped.
constexpr std::wstring_view SwitchName(std::wstring_view form)
{
    form.remove_prefix(2);
    if (!form.empty() && form.back() == L'=')
        form.remove_suffix(1);
    return form;
}

// The server, TnSshServer.exe.
namespace ServiceSwitch {
inline constexpr std::wstring_view Register = L" -service";
inline constexpr std::wstring_view Unregister = L" /unregserver";
} // namespace ServiceSwitch

// A COM server that is an executable (the configuration tool).
namespace ServerSwitch {
inline constexpr std::wstring_view Register = L" /RegServer";
inline constexpr std::wstring_view Unregister = L" /UnregServer";
} // namespace ServerSwitch

// The uninstaller, run by an installer that replaces the site, and its own working copy.
namespace UninstallerSwitch {
inline constexpr std::wstring_view Unattended = L" -unat";
inline constexpr std::wstring_view Result = L" -result=";
inline constexpr std::wstring_view Done = L" -done=";
inline constexpr std::wstring_view Reinstall = L" -reinstall";
inline constexpr std::wstring_view SkipServiceUnregistration = L" -skipUnregSvc";
// Only the journal of an interrupted installation run (core/RunJournal.h).
inline constexpr std::wstring_view JournalOnly = L" -journal";
// With -journal: the site's folder as the installer that undoes the journal computes it (quoted).
inline constexpr std::wstring_view SiteDir = L" -siteDir=";
// Copy only: the process id of the first process's parent, whose hold on the site's lock may be the copy's.
inline constexpr std::wstring_view Caller = L" -caller=";
inline constexpr std::wstring_view WaitFor = L" -waitFor=";
// Copy only: the result channel is the first process's, which waits for the result before it ends; the
// copy removes the first process's file after that.
inline constexpr std::wstring_view FirstWaits = L" -firstWaits";
inline constexpr std::wstring_view MainFile = L" -mainFile=";
} // namespace UninstallerSwitch
