#include "InstallLib/RegisterServer.h"
#include "core/RunJournal.h"

#include <windows.h>
#include <ole2.h>

#include "winsys/ReceivedExitCodeText.h"
#include "core/UninstallCommands.h"
#include "foundation/Console.h"
#include "foundation/WException.h"
#include "foundation/TextConversion.h"
#include "foundation/WindowsErrorText.h"
#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"
#include "winsys/Path.h"
#include "winsys/RunProcess.h"
#include "winsys/CommandLineArgument.h"

using namespace RegisterServerText;

namespace
{
constexpr const char* RegisterExport = "DllRegisterServer";
constexpr const char* UnregisterExport = "DllUnregisterServer";

// OLE for the thread while a DLL server runs its registration.
class OleScope
{
public:
    OleScope() { OleInitialize(nullptr); }
    ~OleScope() { OleUninitialize(); }
    OleScope(const OleScope&) = delete;
    OleScope& operator=(const OleScope&) = delete;
};

class LoadedModule
{
public:
    explicit LoadedModule(HMODULE module) : module_(module) {}
    ~LoadedModule()
    {
        if (module_)
            FreeLibrary(module_);
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    HMODULE Get() const { return module_; }

private:
    HMODULE module_;
};

std::wstring WithPeriod(std::wstring text)
{
    if (text.empty() || text.back() != L'.')
        text += L'.';
    return text;
}
}

RegisterServer::RegisterServer(const std::wstring& serverPath) : path(serverPath), isExe(IsExecutablePath(serverPath))
{
    PrintLine(std::wstring(Registering) + path + L"'");
    try
    {
        RunJournal::Record(UninstallCommand::UnregSvr, path);
        Run(ServerSwitch::Register, false, RegisterExport);
        AppendUninstallCommand(UninstallCommand::UnregSvr, path);
        done = true;
    }
    catch (const InstallError& error)
    {
        const std::wstring description(error.Description());
        HandleOverridableError(ExitCode::ServerRegistrationFailed, FailedTitle,
                               std::wstring(Registering) + path + std::wstring(BoxFailed) + WithPeriod(description),
                               std::wstring(FailedConsole) + description, ContinueAnywayQuestion, false);
    }
}

RegisterServer::~RegisterServer()
{
    if (!RollbackDue(done))
        return;
    try
    {
        PrintLine(std::wstring(RollbackUnregistering) + path + L"'");
        try
        {
            Run(ServerSwitch::Unregister, true, UnregisterExport);
        }
        catch (const InstallError& error)
        {
            PrintLine(RollbackFailed);
            PrintLine(error.Description());
        }
    }
    catch (...)
    {
        // A rollback reports what it can and goes on.
    }
}

void RegisterServer::Run(std::wstring_view exeSwitch, bool inheritHandles, const char* dllExport) const
{
    if (isExe)
    {
        const DWORD code = RunProcess(QuoteArgument(path, Quoting::Always) + std::wstring(exeSwitch), inheritHandles);
        if (code != 0)
            throw InstallError(ReceivedExitCodeText(code));
        return;
    }
    const OleScope ole;
    // By its full path; the libraries it needs come from its own folder, not from the installer's.
    const LoadedModule module(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!module.Get())
        throw InstallError(std::wstring(LoadLibraryFailed) + WindowsErrorText(GetLastError()));
    using RegistrationFunction = HRESULT(STDAPICALLTYPE*)();
    const auto routine = reinterpret_cast<RegistrationFunction>(
        reinterpret_cast<void*>(GetProcAddress(module.Get(), dllExport)));
    if (!routine)
        throw InstallError(std::wstring(GetProcAddressFailed) + WindowsErrorText(GetLastError()));
    const HRESULT result = routine();
    if (FAILED(result))
        throw InstallError(Utf8ToWide(dllExport) + std::wstring(RoutineFailed) +
                           WindowsErrorText(static_cast<DWORD>(result)));
}
