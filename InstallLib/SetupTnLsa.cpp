#include "InstallLib/SetupTnLsa.h"
#include "core/RunJournal.h"

#include <algorithm>
#include <string>

#include "foundation/CallNames.h"
#include "foundation/Console.h"
#include "foundation/WException.h"
#include "winsys/DeleteOnReboot.h"
#include "winsys/FileRemove.h"
#include "winsys/LsaAuthPackages.h"
#include "winsys/Path.h"
#include "winsys/PathMove.h"
#include "winsys/UniqueHandle.h"
#include "winsys/Wow64.h"
#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"
#include "core/InstallerState.h"
#include "core/TnLsaMutex.h"
#include "core/TnLsaNames.h"
#include "core/TnLsaRefCount.h"
#include "core/TnLsaShare.h"
#include "core/TnLsaSystemCopy.h"
#include "core/UninstallCommands.h"
#include "InstallLib/FileMajorVersion.h"

using namespace SetupTnLsaText;

namespace {
std::wstring Text(std::wstring_view prefix, const WException& failure)
{
    return std::wstring(prefix) + std::wstring(failure.Description());
}

std::wstring WithPeriod(std::wstring text)
{
    if (text.empty() || text.back() != L'.')
        text += L'.';
    return text;
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The unpacked file in the installation directory, opened without write or delete sharing, so that nobody
// can change it while it is held, and compared through that handle with the bytes unpacked.
Ravix::UniqueHandle HoldUnchanged(const std::wstring& source, const std::vector<BYTE>& unpacked)
{
    if (unpacked.empty())
        throw WStrException(std::wstring(NotUnpacked) + source + std::wstring(SourceEnd));
    Ravix::UniqueHandle held(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!held)
        throw WStrException(std::wstring(SourceNotHeld) + source + L"': " +
                            std::wstring(SystemError(CreateFileCall, GetLastError()).Description()));
    std::vector<BYTE> bytes(unpacked.size() + 1);
    DWORD read = 0;
    if (!ReadFile(held.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
        read != unpacked.size() || !std::equal(unpacked.begin(), unpacked.end(), bytes.begin()))
        throw WStrException(std::wstring(SourceChanged) + source + std::wstring(SourceEnd));
    return held;
}

// Writes the bytes as a new file (failing when the target exists); a partly written one is removed.
void WriteNewCopy(const std::vector<BYTE>& bytes, const std::wstring& target)
{
    Ravix::UniqueHandle file(
        CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        throw SystemError(CreateFileCall, GetLastError());
    DWORD written = 0;
    const BOOL wrote = WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    if (wrote && written == bytes.size())
        return;
    const DWORD error = wrote ? ERROR_HANDLE_DISK_FULL : GetLastError();
    file.reset();
    DeleteFileW(target.c_str());
    throw SystemError(WriteFileCall, error);
}

// Puts the new copy in place of a missing or older one; the older one is moved aside and its name returned
// (empty when there was none). On failure the older copy is back in place.
std::wstring InstallNewCopy(const std::vector<BYTE>& bytes, const std::wstring& target, bool oldExists)
{
    std::wstring aside;
    if (oldExists)
    {
        try
        {
            aside = MoveAside(target);
        }
        catch (const WException& failure)
        {
            throw WStrException(Text(MoveAsideFailed, failure));
        }
    }
    try
    {
        WriteNewCopy(bytes, target);
    }
    catch (const SystemError& failure)
    {
        std::wstring text = std::wstring(CopyFailed) + std::wstring(failure.Description());
        if (oldExists)
        {
            const Ravix::CPathMove<0> restore(aside, target);
            if (restore.Failed())
                text += std::wstring(RestoreFailed) + restore.FailureText();
        }
        throw WStrException(text);
    }
    Ravix::CancelDeleteOnReboot(target);
    return aside;
}

// The older copy, once nothing can fail any more: removed now or, when LSA still has it loaded, at the next
// restart.
void RemoveOlderCopy(const std::wstring& aside)
{
    if (!aside.empty() && !DeleteFileW(aside.c_str()))
        MoveFileExW(aside.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// Undoes the count and the new copy: an older copy moved aside is put back, else the new copy goes when this
// was the last user. Returns the failure's text extended by what could not be undone.
std::wstring Compensate(std::wstring text, std::wstring_view site, bool installedNew, const std::wstring& target,
                        const std::wstring& aside)
{
    DWORD count = 0;
    try
    {
        WriteTnLsaShare(site, TnLsaShare::GivenBack);
        count = ChangeRefCount(RefCountChange::Decrease);
    }
    catch (const WException& failure)
    {
        return text + Text(CompensationDecreaseFailed, failure);
    }
    if (installedNew && !aside.empty())
    {
        const Ravix::CPathMove<0> restore(aside, target);
        if (restore.Failed())
            text += std::wstring(RestoreFailed) + restore.FailureText();
        return text;
    }
    if (count != 0 || !installedNew)
        return text;
    try
    {
        const Ravix::CFileRemove<1> removal(target, false);
    }
    catch (const WException& failure)
    {
        text += Text(CompensationRemoveFailed, failure);
    }
    return text;
}
} // namespace

SetupTnLsa::SetupTnLsa(RunJournal& journal, std::vector<BYTE> unpackedBytes, std::wstring_view shareHolder)
    : journal(journal), unpacked(std::move(unpackedBytes)), shareHolder(shareHolder)
{
    PrintLine(std::wstring(SettingUp) + std::wstring(TnLsaNames::FileName) + L"'");
    try
    {
        Install();
    }
    catch (const WException& failure)
    {
        const std::wstring description(failure.Description());
        HandleOverridableError(ExitCode::AuthPackageSetupFailed, FailedTitle,
                               std::wstring(BoxFailedStart) + std::wstring(TnLsaNames::FileName) +
                                   std::wstring(BoxFailedEnd) + WithPeriod(description),
                               std::wstring(FailedConsole) + description, ContinueAnywayQuestion, false);
    }
}

void SetupTnLsa::Install()
{
    const Ravix::Wow64FsRedirectionOff redirection;
    const std::wstring source = JoinPath(InstallerState().installDir, TnLsaNames::FileName);
    const Ravix::UniqueHandle held = HoldUnchanged(source, unpacked);
    const DWORD newVersion = FileMajorVersion(source);
    const Mutex mutex;
    const std::wstring target = InstalledTnLsaPath();
    const bool exists = Exists(target);
    const DWORD oldVersion = exists ? FileMajorVersion(target) : 0;
    // A share this site holds already (its earlier removal could not give it back) is taken over as it is.
    const bool counted = ReadTnLsaShare(shareHolder) == TnLsaShare::Held;
    if (!counted)
    {
        journalEntry = journal.Record(ExitCode::AuthPackageSetupFailed, UninstallCommand::RmTnLsa, {}, false);
        try
        {
            WriteTnLsaShare(shareHolder, TnLsaShare::Held);
            ChangeRefCount(RefCountChange::Increase);
        }
        catch (const WException& failure)
        {
            throw WStrException(Text(IncreaseFailed, failure));
        }
        journal.Confirm(ExitCode::AuthPackageSetupFailed, *journalEntry);
    }
    bool installedNew = false;
    std::wstring aside;
    try
    {
        if (!exists || oldVersion < newVersion)
        {
            aside = InstallNewCopy(unpacked, target, exists);
            installedNew = true;
        }
        try
        {
            Ravix::LsaAuthPackages(std::wstring(TnLsaNames::PackageListName)).Add();
        }
        catch (const WException& failure)
        {
            throw WStrException(Text(RegisterFailed, failure));
        }
    }
    catch (const WException& failure)
    {
        throw WStrException(
            Compensate(std::wstring(failure.Description()), shareHolder, installedNew, target, aside));
    }
    RemoveOlderCopy(aside);
    AppendUninstallCommand(UninstallCommand::RmTnLsa);
    done = true;
}

SetupTnLsa::~SetupTnLsa()
{
    if (!RollbackDue(done))
        return;
    try
    {
        PrintLine(std::wstring(RollbackReverting) + std::wstring(TnLsaNames::FileName) + L"'");
        try
        {
            RemoveTnLsa(shareHolder);
        }
        catch (const WException& failure)
        {
            PrintLine(RollbackFailed);
            PrintLine(failure.Description());
        }
    }
    catch (...)
    {
        // A rollback reports what it can and goes on.
    }
}
