/*
 * Writes the registry entry through which Windows lists and uninstalls the product, and deletes it
 * again on rollback. The entry also stores the uninstall commands collected in the installer state
 * up to that moment, so operations that add commands have to run before this one. The constructor
 * clears the old entry, journals the deletion of the new one and then writes the values one by
 * one.
 */
#include "InstallLib/RegisterUninstaller.h"
#include "core/RunJournal.h"

#include <windows.h>
#include <cstdio>
#include <exception>

#include "foundation/CallNames.h"
#include "foundation/Console.h"
#include "foundation/TextConversion.h"
#include "foundation/WException.h"
#include "winsys/CommandLineArgument.h"
#include "winsys/RegWrite.h"
#include "core/ExistingInstallation.h"
#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"
#include "core/InstallerState.h"
#include "core/ProductInfo.h"
#include "core/ProgramSwitches.h"
#include "core/UninstallCommands.h"

using namespace RegisterUninstallerText;

namespace {
// One create-and-write of a string value under HKEY_LOCAL_MACHINE; raises the registry layer's exception.
void WriteString(const std::wstring& keyPath, std::wstring_view name, std::wstring_view value)
{
    const Ravix::CRegWrite<1, 0> write(HKEY_LOCAL_MACHINE, keyPath, name, value);
}

void WriteNumber(const std::wstring& keyPath, std::wstring_view name, DWORD value)
{
    const Ravix::CRegWrite<1, 0> write(HKEY_LOCAL_MACHINE, keyPath, name, value);
}

// The local date as yyyymmdd.
std::wstring TodayText()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t text[16];
    // Month 3 and day 7 come out as 0307; the zero padding keeps the parts at fixed positions.
    std::swprintf(text, 16, L"%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
    return text;
}
} // namespace

RegisterUninstaller::RegisterUninstaller(RunJournal& journal, const std::wstring& keyName,
                                         const std::wstring& displayName, const std::wstring& productName,
                                         const std::wstring& version, const std::wstring& versionInfo,
                                         DWORD estimatedSizeKb)
    : keyPath(UninstallKeyPath(keyName))
{
    // Clears values this run may not write, such as an earlier VersionInfo. The result is ignored
    // because a first installation has no entry to delete.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyPath.c_str());
    PrintLine(Registering);
    journal.Record(ExitCode::UninstallerRegistrationFailed, UninstallCommand::DelRegKey, keyPath);
    try
    {
        WriteValues(keyName, displayName, productName, version, versionInfo, estimatedSizeKb);
        done = true;
    }
    catch (const std::exception& error)
    {
        std::wstring text = NarrowToWide(error.what());
        std::wstring boxText = std::wstring(BoxFailed) + text;
        // BoxFailed is never empty, so back() is valid even when the exception has no text.
        if (boxText.back() != L'.')
            boxText += L'.';
        // When this returns, done is still false, which makes the destructor leave a partly
        // written entry alone.
        HandleOverridableError(ExitCode::UninstallerRegistrationFailed, FailedTitle, boxText,
                               std::wstring(FailedConsole) + text, ContinueAnywayQuestion, false);
    }
}

// Each value is a write of its own, and the first one that throws ends the method with the earlier
// values in place.
void RegisterUninstaller::WriteValues(const std::wstring& keyName, const std::wstring& displayName,
                                      const std::wstring& productName, const std::wstring& version,
                                      const std::wstring& versionInfo, DWORD estimatedSizeKb) const
{
    const InstallerStateRecord& state = InstallerState();
    WriteString(keyPath, L"DisplayName", displayName);
    WriteString(keyPath, L"DisplayIcon", state.uninstallerPath);
    // Both parts are quoted, so spaces in the path or the key name do not split them: the key name
    // My Site is passed as "My Site", one argument.
    const std::wstring uninstallString =
        QuoteArgument(state.uninstallerPath, Quoting::Always) + L" " + QuoteArgument(keyName, Quoting::Always);
    // Must precede the writing of UninstallParam: the stored list has to contain the deletion of
    // this very key, or uninstalling would leave the entry behind.
    AppendUninstallCommand(UninstallCommand::DelRegKey, keyPath);
    WriteString(keyPath, L"UninstallString", uninstallString);
    WriteString(keyPath, L"UninstallParam", state.uninstallCommands);
    WriteString(keyPath, L"InstallDir", state.installDir);
    WriteString(keyPath, L"ProductName", productName);
    WriteString(keyPath, L"Version", version);
    // What the installed-programs list and package managers read.
    WriteString(keyPath, L"DisplayVersion", version);
    WriteString(keyPath, L"Publisher", ProductPublisher);
    WriteNumber(keyPath, L"NoModify", 1);
    WriteNumber(keyPath, L"NoRepair", 1);
    WriteNumber(keyPath, L"EstimatedSize", estimatedSizeKb);
    WriteString(keyPath, L"InstallDate", TodayText());
    // The same command with the unattended switch appended directly, so a separating space must
    // come from the switch constant.
    WriteString(keyPath, L"QuietUninstallString", uninstallString + std::wstring(UninstallerSwitch::Unattended));
    // Without version information the value is absent, not empty.
    if (!versionInfo.empty())
        WriteString(keyPath, L"VersionInfo", versionInfo);
}

RegisterUninstaller::~RegisterUninstaller()
{
    if (!RollbackDue(done))
        return;
    try
    {
        PrintLine(RollbackUnregistering);
        // RegDeleteKeyW removes a key only if it has no subkeys; WriteValues puts nothing but
        // values into it. The error comes back as the result, so it goes straight into
        // SystemError.
        const LONG result = RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyPath.c_str());
        if (result == ERROR_SUCCESS)
            return;
        const SystemError error(RegDeleteKeyCall, static_cast<DWORD>(result));
        PrintLine(RollbackFailed);
        PrintLine(error.Description());
    }
    catch (...)
    {
        // A rollback reports what it can and goes on.
    }
}
