#include "upgrade/SiteConfigurationAside.h"

#include <windows.h>

#include <cstdlib>
#include <optional>

#include "foundation/CallNames.h"
#include "foundation/Console.h"
#include "foundation/WException.h"
#include "winsys/DeleteOnReboot.h"
#include "winsys/Path.h"
#include "winsys/ProtectedTempFolder.h"
#include "winsys/UniqueHandle.h"
#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"
#include "core/InstallerState.h"
#include "core/ProtectedKey.h"
#include "core/SiteConfigNames.h"
#include "upgrade/RenamePrompt.h"

using namespace SiteConfigurationAsideText;

namespace {
constexpr int MaxNameAttempts = 101;
// The installer is a 32-bit program: HKLM\SOFTWARE is the 32-bit view.
constexpr REGSAM View = KEY_WOW64_32KEY;

std::wstring RandomDirName()
{
    static constexpr wchar_t Digits[] = L"0123456789ABCDEF";
    const unsigned value = static_cast<unsigned>(std::rand()) % 0xFFFF;
    std::wstring name(DirNamePrefix);
    for (int shift = 12; shift >= 0; shift -= 4)
        name += Digits[(value >> shift) & 0xF];
    return name;
}

std::wstring RecordPath(std::wstring_view serviceName)
{
    return std::wstring(RecordKeyPath) + L"\\" + std::wstring(serviceName);
}

bool IsFile(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void WriteRecord(std::wstring_view serviceName, const std::wstring& aside, const std::wstring& from,
                 const std::wstring& to)
{
    // Read back and acted on by a later elevated run: only Administrators and SYSTEM may change it.
    const Ravix::UniqueHKey key = CreateProtectedMachineKey(RecordPath(serviceName));
    WriteKeyString(key.get(), AsideValue, aside);
    WriteKeyString(key.get(), OldFolderValue, from);
    WriteKeyString(key.get(), NewFolderValue, to);
    FlushProtectedKey(key.get());
}

// The site's record, when there is one whose owner is trusted; a record someone else made is not acted on.
Ravix::UniqueHKey OpenTrustedRecord(std::wstring_view serviceName)
{
    Ravix::UniqueHKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, RecordPath(serviceName).c_str(), 0, KEY_QUERY_VALUE | READ_CONTROL | View,
                      key.put()) != ERROR_SUCCESS ||
        !UntrustedKeyOwner(key.get()).empty())
        return {};
    return key;
}

void DeleteRecord(std::wstring_view serviceName)
{
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, RecordPath(serviceName).c_str(), View, 0);
    // The parent goes when no other site has a record.
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, std::wstring(RecordKeyPath).c_str(), View, 0);
}

// Copies each configuration file of fromFolder\Config that is missing in toFolder\Config; false when one
// could not be copied.
bool CopyMissing(const std::wstring& fromFolder, const std::wstring& toFolder)
{
    const std::wstring to = JoinPath(toFolder, SiteConfigName::Folder);
    bool complete = true;
    for (std::wstring_view name : SiteConfigName::Files)
    {
        const std::wstring source = JoinPath(JoinPath(fromFolder, SiteConfigName::Folder), name);
        const std::wstring target = JoinPath(to, name);
        if (!IsFile(source) || IsFile(target))
            continue;
        if (!IsFolder(to) && !CreateDirectoryW(to.c_str(), nullptr))
            return false;
        complete = CopyFileW(source.c_str(), target.c_str(), TRUE) != FALSE && complete;
    }
    return complete;
}

bool HasConfiguration(const std::wstring& folder)
{
    for (std::wstring_view name : SiteConfigName::Files)
        if (IsFile(JoinPath(JoinPath(folder, SiteConfigName::Folder), name)))
            return true;
    return false;
}

// Removes the copy: its files, its Config folder and itself.
void DeleteCopy(const std::wstring& aside)
{
    const std::wstring config = JoinPath(aside, SiteConfigName::Folder);
    for (std::wstring_view name : SiteConfigName::Files)
        DeleteFileW(JoinPath(config, name).c_str());
    RemoveDirectoryW(config.c_str());
    RemoveDirectoryW(aside.c_str());
}

// Restores into toFolder; reports the outcome. True when every file is back.
bool Restore(const std::wstring& aside, const std::wstring& toFolder)
{
    PrintLine(std::wstring(Restoring) + JoinPath(toFolder, SiteConfigName::Folder) + std::wstring(Close));
    if (CopyMissing(aside, toFolder))
        return true;
    PrintLine(std::wstring(RestoreFailed) + std::wstring(SystemError(CopyFileCall, GetLastError()).Description()));
    PrintLine(std::wstring(KeptAt) + aside + std::wstring(Close));
    return false;
}

} // namespace

SiteConfigurationAside::SiteConfigurationAside(std::wstring serviceName, std::wstring oldFolder, std::wstring newFolder)
    : serviceName(std::move(serviceName)), oldFolder(std::move(oldFolder)), newFolder(std::move(newFolder))
{
    // The record names the move even without a configuration: the same command finds it once the previous
    // uninstaller has removed the old folder.
    WriteRecord(this->serviceName, std::wstring(), this->oldFolder, this->newFolder);
    recorded = true;
    if (!HasConfiguration(this->oldFolder))
        return;
    std::srand(static_cast<unsigned>(GetTickCount() + GetCurrentProcessId()));
    const std::wstring folder = CreateProtectedTempFolder(RandomDirName, MaxNameAttempts);
    try
    {
        WriteRecord(this->serviceName, folder, this->oldFolder, this->newFolder);
        aside = folder;
        PrintLine(std::wstring(Keeping) + aside + std::wstring(Close));
        if (!CopyMissing(this->oldFolder, aside))
            throw SystemError(CopyFileCall, GetLastError());
        const std::wstring config = JoinPath(aside, SiteConfigName::Folder);
        for (std::wstring_view name : SiteConfigName::Files)
            if (IsFile(JoinPath(config, name)))
                Ravix::ScheduleDeleteOnReboot(JoinPath(config, name));
        Ravix::ScheduleDeleteOnReboot(config);
        Ravix::ScheduleDeleteOnReboot(aside);
    }
    catch (...)
    {
        DeleteCopy(folder);
        DeleteRecord(this->serviceName);
        recorded = false;
        aside.clear();
        throw;
    }
}

SiteConfigurationAside::SiteConfigurationAside(SiteConfigurationAside&& other) noexcept
{
    *this = std::move(other);
}

SiteConfigurationAside& SiteConfigurationAside::operator=(SiteConfigurationAside&& other) noexcept
{
    if (this != &other)
    {
        Release();
        serviceName = std::move(other.serviceName);
        oldFolder = std::move(other.oldFolder);
        newFolder = std::move(other.newFolder);
        aside = std::move(other.aside);
        restored = other.restored;
        committed = other.committed;
        recorded = other.recorded;
        other.aside.clear();
        other.recorded = false;
    }
    return *this;
}

SiteConfigurationAside::~SiteConfigurationAside()
{
    Release();
}

void SiteConfigurationAside::RestoreIntoNewFolder() noexcept
{
    try
    {
        if (!aside.empty() && !restored)
            restored = Restore(aside, newFolder);
    }
    catch (...)
    {
        // Reported by Restore where it can be; the copy stays until the run ends.
    }
}

void SiteConfigurationAside::Release() noexcept
{
    try
    {
        bool keepRecord = false;
        if (!aside.empty())
        {
            bool back = committed && restored;
            if (!back)
                back = Restore(aside, IsFolder(oldFolder) ? oldFolder : newFolder);
            if (back)
                DeleteCopy(aside);
            // A copy that could not be put back stays, named by the record, for the next run of the site.
            keepRecord = !back;
        }
        // A failed run whose previous uninstaller removed the old folder: the record lets the same command
        // go on without the move.
        keepRecord = keepRecord || (!committed && !IsFolder(oldFolder));
        if (recorded && !keepRecord)
            DeleteRecord(serviceName);
    }
    catch (...)
    {
        // The record stays: the next run of the site puts the files back.
    }
    aside.clear();
    recorded = false;
}

SiteConfigurationAside KeepConfigurationForMove(std::wstring serviceName)
{
    const InstallerStateFields& state = InstallerState();
    const std::wstring& from = state.renameExistingDir;
    const std::wstring& to = state.installDir;
    {
        Ravix::UniqueHKey key = OpenTrustedRecord(serviceName);
        if (key)
        {
            SiteConfigurationAside left;
            left.serviceName = serviceName;
            left.aside = ReadKeyString(key.get(), AsideValue).value_or(L"");
            left.oldFolder = ReadKeyString(key.get(), OldFolderValue).value_or(L"");
            left.newFolder = to;
            left.recorded = true;
            if (left.aside.empty() || !IsFolder(left.aside))
                left.aside.clear();
            // A copy to put back, or the record of a move that is done (ended with this run).
            if (!left.aside.empty() || from.empty())
                return left;
            key.reset();
            left.recorded = false;
            DeleteRecord(serviceName);
        }
    }
    if (from.empty() || (from.size() == to.size() && _wcsicmp(from.c_str(), to.c_str()) == 0))
        return {};
    try
    {
        return SiteConfigurationAside(std::move(serviceName), from, to);
    }
    catch (const WException& failure)
    {
        const std::wstring text = std::wstring(KeepFailed) + std::wstring(failure.Description());
        FailInstallation(ExitCode::RenameExistingDirRejected, RenamePromptText::Caption, text, text);
    }
}

bool RecordNamesMove(std::wstring_view serviceName, const std::wstring& from, const std::wstring& to)
{
    const Ravix::UniqueHKey key = OpenTrustedRecord(serviceName);
    if (!key)
        return false;
    const auto same = [](const std::wstring& a, const std::wstring& b) {
        return !a.empty() && a.size() == b.size() && _wcsicmp(a.c_str(), b.c_str()) == 0;
    };
    return same(ReadKeyString(key.get(), OldFolderValue).value_or(L""), from) &&
           same(ReadKeyString(key.get(), NewFolderValue).value_or(L""), to);
}
