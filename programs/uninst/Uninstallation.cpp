#include "programs/uninst/Uninstallation.h"

#include <algorithm>
#include <cwchar>
#include <functional>

#include "core/RemoveTnLsa.h"
#include "foundation/Console.h"
#include "foundation/WException.h"
#include "programs/common/ControlPanelNames.h"
#include "programs/uninst/PathRemoval.h"
#include "programs/uninst/ProcessEnd.h"
#include "programs/uninst/ProgramUnregistration.h"
#include "programs/uninst/ServiceStop.h"
#include "programs/uninst/SiteConfigRemoval.h"
#include "core/UninstallResult.h"
#include "winsys/Path.h"

using namespace UninstallationText;

namespace {

bool SamePath(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() && _wcsicmp(a.c_str(), b.c_str()) == 0;
}

bool FileExists(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

size_t Depth(const std::wstring& path)
{
    return static_cast<size_t>(std::count(path.begin(), path.end(), L'\\'));
}

// Every folder once, the deepest first, so that a folder goes after the folders inside it.
std::vector<std::wstring> FoldersInRemovalOrder(const UninstallCommandList& list)
{
    std::vector<std::wstring> folders;
    auto add = [&folders](std::wstring folder) {
        while (folder.size() > 3 && folder.back() == L'\\')
            folder.pop_back();
        for (const std::wstring& known : folders)
            if (SamePath(known, folder))
                return;
        folders.push_back(std::move(folder));
    };
    for (const std::wstring& folder : list.directories)
        add(folder);
    for (const std::wstring& marker : list.markerFiles)
        add(SplitPath(marker).parent);
    std::stable_sort(folders.begin(), folders.end(),
                     [](const std::wstring& a, const std::wstring& b) { return Depth(a) > Depth(b); });
    return folders;
}

class Steps
{
public:
    // Runs one step; a failure is printed and remembered, and the uninstallation goes on.
    void Run(const std::wstring& announcement, const std::function<void()>& step)
    {
        if (!announcement.empty())
            PrintLine(announcement);
        try
        {
            step();
        }
        catch (const WException& failure)
        {
            PrintLine(std::wstring(Error) + std::wstring(failure.Description()));
            result |= UninstallResult::ExceptionCaught;
        }
        catch (const std::exception& failure)
        {
            const std::string what = failure.what();
            PrintLine(std::wstring(Error) + std::wstring(what.begin(), what.end()));
            result |= UninstallResult::ExceptionCaught;
        }
    }

    DWORD result = UninstallResult::Success;
};

std::wstring Quoted(std::wstring_view prefix, const std::wstring& object)
{
    return std::wstring(prefix) + object + std::wstring(Close);
}

} // namespace

DWORD ExecuteUninstallCommands(const UninstallCommandList& list, const UninstallationOptions& options)
{
    Steps steps;
    PathRemoval removal(list.workDir);

    for (const std::wstring& service : list.servicesToStop)
        steps.Run(Quoted(StoppingService, service), [&] { StopService(service); });
    for (const std::wstring& program : list.processesToEnd)
        steps.Run(Quoted(EndingProcesses, program), [&] { EndProcessesOf(program); });
    for (const std::wstring& program : list.uninstallPrograms)
    {
        if (FileExists(program))
            steps.Run(Quoted(RunningUninstallStep, program),
                      [&] { RunAndWait(program, L" " + std::wstring(ControlPanelName::UninstallSwitch)); });
    }
    for (const std::wstring& server : list.serverFiles)
    {
        if (FileExists(server))
            steps.Run(Quoted(UnregisteringServer, server), [&] { UnregisterServer(server); });
    }
    for (const std::wstring& service : list.serviceExecutables)
    {
        if (options.skipUnregSvc)
            PrintLine(Quoted(KeepingService, service));
        else if (FileExists(service))
            steps.Run(Quoted(UnregisteringService, service), [&] { UnregisterService(service); });
    }
    if (list.removeTnLsa)
        steps.Run(std::wstring(RemovingTnLsa), [] { RemoveTnLsa(); });

    if (options.reinstall)
        PrintLine(KeepingConfiguration);
    else if (!list.workDir.empty())
        RemoveSiteConfigFiles(list.workDir, removal);

    for (const std::wstring& file : list.files)
        if (!SamePath(file, options.mainFile))
            removal.RemoveFile(file);
    for (const std::wstring& marker : list.markerFiles)
        removal.RemoveFile(marker);
    if (!options.mainFile.empty())
    {
        if (removal.RemoveFile(options.mainFile) == RemovalOutcome::Failed)
            steps.result |= UninstallResult::MainFileNotDeleted;
    }
    for (const std::wstring& folder : FoldersInRemovalOrder(list))
        removal.RemoveFolder(folder);

    if (!options.reinstall)
        for (const std::wstring& service : list.servicesToStop)
            if (!DeleteMachineKey(SiteKeyPath(service)))
                steps.result |= UninstallResult::ItemNotRemoved;
    for (const std::wstring& key : list.registryKeys)
        if (!DeleteMachineKey(key))
            steps.result |= UninstallResult::ItemNotRemoved;

    if (removal.AnythingScheduled())
        steps.result |= UninstallResult::RestartRequired;
    if (removal.AnythingFailed())
        steps.result |= UninstallResult::ItemNotRemoved;
    return steps.result;
}
