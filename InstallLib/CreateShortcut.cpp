/*
 * Writes one shell link through COM and deletes it again on rollback. The constructor performs the
 * whole operation: it journals the deletion, has Save build and store the link, and brings a
 * returned reason and a caught WException together into one failure text. Only a run without a
 * reason sets done, which the destructor hands to RollbackDue to decide whether there is a link to
 * remove.
 */
#include "InstallLib/CreateShortcut.h"
#include "core/RunJournal.h"
#include "InstallLib/RemoveCreatedFile.h"

#include "foundation/Console.h"
#include "foundation/WException.h"
#include "foundation/WindowsErrorText.h"
#include "winsys/ComCls.h"
#include "winsys/DeleteOnReboot.h"
#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"
#include "core/UninstallCommands.h"

using namespace CreateShortcutText;

namespace {
constexpr std::wstring_view Blanks = L" \t\r\n";

// The reason as the message box shows it: without surrounding blanks and line breaks, ending in a period.
std::wstring BoxReason(std::wstring_view reason)
{
    // For " Access denied\r\n" first is 1 and the last non-blank is at 13, so 13 characters are
    // kept and a period is added. A reason of blanks only leaves trimmed empty and becomes a lone
    // period.
    const size_t first = reason.find_first_not_of(Blanks);
    std::wstring trimmed;
    if (first != std::wstring_view::npos)
        trimmed = reason.substr(first, reason.find_last_not_of(Blanks) - first + 1);
    if (trimmed.empty() || trimmed.back() != L'.')
        trimmed += L'.';
    return trimmed;
}
} // namespace

CreateShortcut::CreateShortcut(RunJournal& journal, const std::wstring& link, const std::wstring& target,
                               const std::wstring& arguments, const std::wstring& workingDirectory,
                               const std::wstring& description, const std::wstring& iconPath)
    : linkPath(link)
{
    PrintLine(std::wstring(Creating) + linkPath + L"'");
    std::wstring reason;
    try
    {
        // Recorded before the file exists, so a run that dies between the two steps still leaves
        // an entry for the link. Being inside the try, a WException raised here is reported like a
        // failed save.
        journal.Record(ExitCode::ShortcutFailed, UninstallCommand::DelFile, linkPath);
        reason = Save(target, arguments, workingDirectory, description, iconPath);
    }
    catch (const WException& error)
    {
        reason = error.Description();
    }
    if (reason.empty())
    {
        AppendUninstallCommand(UninstallCommand::DelFile, linkPath);
        done = true;
        // A deletion of this path still pending from earlier would otherwise take the new link
        // away at the next reboot.
        Ravix::CancelDeleteOnReboot(linkPath);
        return;
    }
    // If this returns because the failure was overridden, done is still false, so a later rollback
    // does not try to delete a link that was not saved.
    HandleOverridableError(ExitCode::ShortcutFailed, FailedTitle,
                           std::wstring(Creating) + linkPath + std::wstring(BoxFailed) + BoxReason(reason),
                           std::wstring(FailedConsole) + reason, ContinueAnywayQuestion, false);
}

std::wstring CreateShortcut::Save(const std::wstring& target, const std::wstring& arguments,
                                  const std::wstring& workingDirectory, const std::wstring& description,
                                  const std::wstring& iconPath) const
{
    const Ravix::CComClsT<IShellLinkW> link;
    link->SetPath(target.c_str());
    if (!arguments.empty())
        link->SetArguments(arguments.c_str());
    if (!workingDirectory.empty())
        link->SetWorkingDirectory(workingDirectory.c_str());
    if (!description.empty())
        link->SetDescription(description.c_str());
    link->SetIconLocation(iconPath.empty() ? target.c_str() : iconPath.c_str(), 0);

    // IPersistFile is a second interface of the same link object; it stores the properties set
    // above.
    const Ravix::CComClsN<IPersistFile> file(link);
    if (FAILED(file->Save(linkPath.c_str(), TRUE)))
        return std::wstring(SaveFailed);
    return {};
}

CreateShortcut::~CreateShortcut()
{
    if (!RollbackDue(done))
        return;
    try
    {
        PrintLine(std::wstring(RollbackRemoving) + linkPath + L"'");
        if (DeleteFileW(linkPath.c_str()))
            return;
        // Taken before the PrintLine calls, which may change the thread's last error.
        const DWORD error = GetLastError();
        PrintLine(RollbackFailed);
        PrintLine(WindowsErrorText(error));
        PrintLine(RollbackScheduling);
        ScheduleRollbackDeletion(linkPath);
    }
    catch (...)
    {
        // A rollback reports what it can and goes on.
    }
}
