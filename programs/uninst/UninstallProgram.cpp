#include "programs/uninst/UninstallProgram.h"

#include <cstdio>
#include <string>

#include "foundation/Console.h"
#include "foundation/WException.h"
#include "programs/common/OwnExecutable.h"
#include "programs/uninst/ResultChannel.h"
#include "programs/uninst/SelfCopy.h"
#include "programs/uninst/Uninstallation.h"
#include "programs/uninst/UninstallArguments.h"
#include "programs/uninst/UninstallCommandList.h"
#include "core/UninstallResult.h"
#include "core/ExistingInstallation.h"
#include "winsys/DeleteOnReboot.h"

using namespace UninstallProgramText;

namespace {

constexpr std::wstring_view UninstallParamValue = L"UninstallParam";

UninstallCommandList LoadCommandList(const std::wstring& keyName)
{
    const std::wstring text = ReadUninstallValue(keyName, UninstallParamValue);
    if (text.empty())
        throw UninstallCommandListError(std::wstring(NoCommands) + keyName + std::wstring(Close));
    return ParseUninstallCommandList(text);
}

bool UserConfirms(const std::wstring& keyName)
{
    const std::wstring question = std::wstring(ConfirmQuestionStart) + keyName + std::wstring(ConfirmQuestionEnd);
    return MessageBoxW(nullptr, question.c_str(), std::wstring(ConfirmCaption).c_str(),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

std::wstring HexText(DWORD value)
{
    wchar_t digits[9];
    std::swprintf(digits, 9, L"%lX", static_cast<unsigned long>(value));
    return digits;
}

// The work itself, in the copy (or, when no copy could be started, in the first process).
DWORD Uninstall(const UninstallArguments& arguments, const UninstallCommandList& list, const std::wstring& mainFile)
{
    PrintLine(std::wstring(Uninstalling) + arguments.keyName);
    UninstallationOptions options;
    options.reinstall = arguments.reinstall;
    options.skipUnregSvc = arguments.skipUnregSvc;
    options.mainFile = mainFile;
    const DWORD result = ExecuteUninstallCommands(list, options);
    PrintLine(std::wstring(ResultText) + HexText(result));
    return result;
}

DWORD Report(const UninstallArguments& arguments, DWORD result)
{
    if (arguments.HasResultChannel())
        DeliverResult(arguments.resultMapping, arguments.doneEvent, result);
    return result;
}

DWORD RunCopy(const UninstallArguments& arguments)
{
    WaitForMainProcess(arguments);
    DWORD result = UninstallResult::ExceptionCaught;
    try {
        result = Uninstall(arguments, LoadCommandList(arguments.keyName), arguments.mainFile);
    } catch (const UninstallCommandListError& failure) {
        PrintLine(std::wstring(LoadingFailed) + std::wstring(failure.Description()));
        result = UninstallResult::LoadingFailed;
    } catch (const WException& failure) {
        PrintLine(std::wstring(ExceptionCaught) + std::wstring(failure.Description()));
    }
    // Before the result: the installer reads the pending operations once the event is set.
    ScheduleOwnRemoval();
    Report(arguments, result);
    return result;
}

DWORD RunFirst(const UninstallArguments& arguments)
{
    UninstallCommandList list;
    try {
        list = LoadCommandList(arguments.keyName);
    } catch (const UninstallCommandListError& failure) {
        PrintLine(std::wstring(LoadingFailed) + std::wstring(failure.Description()));
        return UninstallResult::LoadingFailed;
    }
    if (!arguments.unattended && !UserConfirms(arguments.keyName)) {
        PrintLine(Cancelled);
        return UninstallResult::Cancelled;
    }
    try {
        StartSelfCopy(arguments);
        return UninstallResult::Pending;
    } catch (const WException& failure) {
        PrintLine(std::wstring(SelfCopyText::CopyFailed) + std::wstring(failure.Description()));
    }
    return Uninstall(arguments, list, OwnExecutablePath());
}

}  // namespace

DWORD RunUninstallProgram(int argc, const wchar_t* const* argv)
{
    UninstallArguments arguments;
    try {
        arguments = ParseUninstallArguments(argc, argv);
    } catch (const UninstallUsageError& failure) {
        PrintLine(failure.Description());
        PrintLine(UninstallArgumentsText::Usage);
        return UninstallResult::UsageError;
    }
    try {
        return arguments.IsCopy() ? RunCopy(arguments) : RunFirst(arguments);
    } catch (const WException& failure) {
        PrintLine(std::wstring(ExceptionCaught) + std::wstring(failure.Description()));
    } catch (const std::exception& failure) {
        const std::string what = failure.what();
        PrintLine(std::wstring(ExceptionCaught) + std::wstring(what.begin(), what.end()));
    }
    return Report(arguments, UninstallResult::ExceptionCaught);
}
