#include "programs/uninst/Uninstallation.h"

#include <algorithm>
#include <cwchar>
#include <functional>

#include "foundation/CallNames.h"
#include "foundation/Console.h"
#include "foundation/WException.h"
#include "winsys/Path.h"
#include "core/RemoveTnLsa.h"
#include "core/SiteServiceDeletion.h"
#include "core/UninstallCommands.h"
#include "core/UninstallResult.h"
#include "programs/common/ControlPanelNames.h"
#include "programs/uninst/PathRemoval.h"
#include "programs/uninst/ProcessEnd.h"
#include "programs/uninst/ProgramUnregistration.h"
#include "programs/uninst/ServiceStop.h"
#include "programs/uninst/SiteConfigRemoval.h"

using namespace UninstallationText;

namespace {

constexpr DWORD OtherFirstProcessWaitMs = 60000;

bool SamePath(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() && _wcsicmp(a.c_str(), b.c_str()) == 0;
}

bool FileExists(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether the path lies below the folder.
bool HoldsPath(const std::wstring& folder, const std::wstring& path)
{
    return path.size() > folder.size() && path[folder.size()] == L'\\' &&
           _wcsnicmp(path.c_str(), folder.c_str(), folder.size()) == 0;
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
    // Runs one step; a failure is printed and (unless the caller has another way) remembered, and the
    // uninstallation goes on. Whether it succeeded.
    bool Run(const std::wstring& announcement, const std::function<void()>& step, bool remember = true)
    {
        if (!announcement.empty())
            PrintLine(announcement);
        try
        {
            step();
            return true;
        }
        catch (const WException& failure)
        {
            PrintLine(std::wstring(Error) + std::wstring(failure.Description()));
        }
        catch (const std::exception& failure)
        {
            const std::string what = failure.what();
            PrintLine(std::wstring(Error) + std::wstring(what.begin(), what.end()));
        }
        if (remember)
            result |= UninstallResult::ExceptionCaught;
        return false;
    }

    DWORD result = UninstallResult::Success;
};

ULONGLONG FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool Contains(const std::vector<std::wstring>& paths, const std::wstring& path)
{
    return std::any_of(paths.begin(), paths.end(),
                       [&path](const std::wstring& known) { return SamePath(known, path); });
}

std::wstring Quoted(std::wstring_view prefix, const std::wstring& object)
{
    return std::wstring(prefix) + object + std::wstring(Close);
}

// Some of the programs is not among the files the uninstallation deletes.
bool SurvivesFiles(const std::vector<std::wstring>& programs, const std::vector<std::wstring>& files)
{
    return std::any_of(programs.begin(), programs.end(),
                       [&files](const std::wstring& program) { return !Contains(files, program); });
}

} // namespace

DWORD ExecuteUninstallCommands(const UninstallCommandList& list, const UninstallationOptions& options,
                               UninstallCommandList& left)
{
    Steps steps;
    PathRemoval removal(list.workDir);
    // Everything is left to do at first; a step's command goes once it is done. The feedback, the folder and
    // the service to stop stay: they are what a later run needs to know, and doing them again changes nothing.
    left = list;
    auto reportProgress = [&] {
        if (options.progress)
            options.progress(left);
    };

    for (const std::wstring& service : list.servicesToStop)
        steps.Run(Quoted(StoppingService, service), [&] { StopService(service); });
    for (const std::wstring& program : list.processesToEnd)
        steps.Run(Quoted(EndingProcesses, program), [&] { EndProcessesOf(program); });
    left.uninstallPrograms.clear();
    for (const std::wstring& program : list.uninstallPrograms)
    {
        if (FileExists(program) && !steps.Run(Quoted(RunningUninstallStep, program), [&] {
                RunAndWait(program, L" " + std::wstring(ControlPanelName::UninstallSwitch));
            }))
            left.uninstallPrograms.push_back(program);
    }
    reportProgress();
    left.serverFiles.clear();
    for (const std::wstring& server : list.serverFiles)
    {
        if (FileExists(server) && !steps.Run(Quoted(UnregisteringServer, server), [&] { UnregisterServer(server); }))
            left.serverFiles.push_back(server);
    }
    reportProgress();
    left.serviceExecutables.clear();
    bool serviceRemains = false;
    for (const std::wstring& service : list.serviceExecutables)
    {
        if (options.skipUnregSvc)
        {
            PrintLine(Quoted(KeepingService, service));
            continue;
        }
        if (FileExists(service) &&
            steps.Run(
                Quoted(UnregisteringService, service), [&] { UnregisterService(service); }, false))
            continue;
        // The program is missing, cannot run or failed: the service goes through the service control
        // manager, when it is this site's; only a service that remains is a failure, and left to do.
        const std::wstring siteFolder = list.workDir.empty() ? SplitPath(service).parent : list.workDir;
        bool remains = false;
        for (const std::wstring& name : list.servicesToStop)
            if (ServiceExists(name) && DeleteSiteService(name, siteFolder) == ServiceDeletionOutcome::Remains)
                remains = true;
        if (remains)
            left.serviceExecutables.push_back(service);
        serviceRemains = serviceRemains || remains;
    }
    if (serviceRemains)
        steps.result |= UninstallResult::ItemNotRemoved;
    reportProgress();
    if (list.removeTnLsa)
    {
        TnLsaRemoval outcome = TnLsaRemoval::Decreased;
        left.removeTnLsa = !steps.Run(std::wstring(RemovingTnLsa),
                                      [&] { outcome = RemoveTnLsa(options.shareHolder, options.shareRecordRequired); });
        if (!left.removeTnLsa && outcome != TnLsaRemoval::Decreased)
            PrintLine(outcome == TnLsaRemoval::GivenBackBefore ? ShareGivenBackBefore : ShareNotHeld);
        reportProgress();
    }

    if (options.reinstall)
        PrintLine(KeepingConfiguration);
    else if (!list.workDir.empty())
        RemoveSiteConfigFiles(list.workDir, removal);

    // A step that could not be done, and that the files' removal does not make moot, keeps what runs the
    // entry again: the uninstaller itself, the marker and the folders; the rest of the files go.
    const bool stepsLeft = left.removeTnLsa || serviceRemains || SurvivesFiles(left.uninstallPrograms, list.files) ||
                           SurvivesFiles(left.serverFiles, list.files) ||
                           SurvivesFiles(left.serviceExecutables, list.files);
    left.files.clear();
    for (const std::wstring& file : list.files)
        if (!SamePath(file, options.mainFile) && removal.RemoveFile(file) == RemovalOutcome::Failed)
            left.files.push_back(file);
    // A file an interrupted run moved aside goes back once the new one is gone. The original still in place
    // means the move never happened: the empty placeholder of the name goes.
    left.filesToRestore.clear();
    for (const std::wstring& value : list.filesToRestore)
    {
        const size_t separator = value.find(UninstallCommand::RestoreFileSeparator);
        const std::wstring aside = value.substr(0, separator), original = value.substr(separator + 1);
        if (GetFileAttributesW(aside.c_str()) == INVALID_FILE_ATTRIBUTES)
            continue;
        if (GetFileAttributesW(original.c_str()) != INVALID_FILE_ATTRIBUTES)
        {
            if (FileSize(aside) == 0)
                removal.RemoveFile(aside);
            continue;
        }
        PrintLine(Quoted(RestoringFile, original));
        if (!MoveFileExW(aside.c_str(), original.c_str(), 0))
        {
            PrintLine(std::wstring(Error) + std::wstring(RestoringFailed) +
                      std::wstring(SystemError(MoveFileExCall, GetLastError()).Description()));
            left.filesToRestore.push_back(value);
        }
    }
    // With sitePartDone the first program still runs its file: the file and the folders holding it wait.
    const bool mainFileLater = static_cast<bool>(options.sitePartDone) && !options.mainFile.empty() && !stepsLeft;
    std::vector<std::wstring> holdingMainFile;
    if (stepsLeft)
    {
        if (!options.mainFile.empty())
            left.files.push_back(options.mainFile);
    }
    else
    {
        left.markerFiles.clear();
        for (const std::wstring& marker : list.markerFiles)
            if (removal.RemoveFile(marker) == RemovalOutcome::Failed)
                left.markerFiles.push_back(marker);
        if (!mainFileLater && !options.mainFile.empty() &&
            removal.RemoveFile(options.mainFile) == RemovalOutcome::Failed)
        {
            steps.result |= UninstallResult::MainFileNotDeleted;
            left.files.push_back(options.mainFile);
        }
        left.directories.clear();
        for (const std::wstring& folder : FoldersInRemovalOrder(list))
        {
            if (mainFileLater && HoldsPath(folder, options.mainFile))
                holdingMainFile.push_back(folder);
            else if (removal.RemoveFolder(folder) == RemovalOutcome::Failed && Contains(list.directories, folder))
                left.directories.push_back(folder);
        }
        if (!options.reinstall)
            for (const std::wstring& service : list.servicesToStop)
                if (!DeleteMachineKey(SiteKeyPath(service)))
                    steps.result |= UninstallResult::ItemNotRemoved;
    }
    // A program whose step failed and whose file is gone now has nothing left to run; a service that remains
    // is deleted through the service control manager when the entry runs again.
    for (std::vector<std::wstring>* programs : {&left.uninstallPrograms, &left.serverFiles})
        programs->erase(std::remove_if(programs->begin(), programs->end(),
                                       [](const std::wstring& program) { return !FileExists(program); }),
                        programs->end());
    // The own entry goes last, and only when nothing else is left: it is what runs the rest again.
    left.registryKeys.clear();
    const bool workLeft = HasWorkLeft(left, std::wstring());
    bool ownEntryKept = false;
    for (const std::wstring& key : list.registryKeys)
    {
        const bool ownEntry = !options.ownEntryKey.empty() && SamePath(key, options.ownEntryKey);
        if (ownEntry && workLeft)
            ownEntryKept = true;
        else if (!DeleteMachineKey(key))
        {
            steps.result |= UninstallResult::ItemNotRemoved;
            if (ownEntry)
                ownEntryKept = true;
            else
                left.registryKeys.push_back(key);
        }
    }
    // A kept entry runs the uninstaller again: its file and the folders holding it stay, and stay listed.
    const bool removeMainFileLater = mainFileLater && !workLeft && !ownEntryKept;
    if (mainFileLater && !removeMainFileLater)
    {
        left.files.push_back(options.mainFile);
        for (const std::wstring& folder : holdingMainFile)
            if (Contains(list.directories, folder))
                left.directories.push_back(folder);
    }
    if (ownEntryKept)
        left.registryKeys.push_back(options.ownEntryKey);

    if (removal.AnythingScheduled())
        steps.result |= UninstallResult::RestartRequired;
    if (removal.AnythingFailed() || workLeft)
        steps.result |= UninstallResult::ItemNotRemoved;
    if (!options.sitePartDone)
        return steps.result;

    // The uninstaller's own file and its folders do not count: the site is gone.
    const DWORD sitePart = steps.result;
    options.sitePartDone(sitePart);
    if (removeMainFileLater)
    {
        // Another uninstallation's first process may run the same file, waiting for its copy.
        steps.Run({}, [&] { WaitForProcessesOf(options.mainFile, OtherFirstProcessWaitMs); });
        removal.RemoveFile(options.mainFile);
        for (const std::wstring& folder : holdingMainFile)
            removal.RemoveFolder(folder);
    }
    return sitePart;
}

bool HasWorkLeft(const UninstallCommandList& left, const std::wstring& ownEntryKey)
{
    const bool otherKeys = std::any_of(left.registryKeys.begin(), left.registryKeys.end(),
                                       [&](const std::wstring& key) { return !SamePath(key, ownEntryKey); });
    return !left.uninstallPrograms.empty() || !left.serverFiles.empty() || !left.serviceExecutables.empty() ||
           left.removeTnLsa || !left.files.empty() || !left.filesToRestore.empty() || !left.markerFiles.empty() ||
           !left.directories.empty() || otherKeys;
}
