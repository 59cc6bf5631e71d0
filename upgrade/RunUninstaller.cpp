#include "upgrade/RunUninstaller.h"

#include "foundation/WException.h"
#include "foundation/WindowsErrorText.h"
#include "winsys/RunProcess.h"
#include "foundation/HexText.h"

namespace
{
[[noreturn]] void RaiseChannelFailure(std::wstring_view text)
{
    throw InstallError(std::wstring(text) + WindowsErrorText(GetLastError()));
}

SECURITY_ATTRIBUTES InheritableAttributes()
{
    return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
}

constexpr DWORD DeliveredLaterBit = 1;
}

ResultChannel::ResultChannel()
{
    SECURITY_ATTRIBUTES attributes = InheritableAttributes();
    mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0, sizeof(DWORD), nullptr);
    if (!mapping)
        RaiseChannelFailure(ResultChannelText::MappingFailed);
    view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(DWORD));
    if (!view)
    {
        const DWORD code = GetLastError();
        CloseHandle(mapping);
        SetLastError(code);
        RaiseChannelFailure(ResultChannelText::ViewFailed);
    }
    event = CreateEventW(&attributes, TRUE, FALSE, nullptr);
    if (!event)
    {
        const DWORD code = GetLastError();
        UnmapViewOfFile(view);
        CloseHandle(mapping);
        SetLastError(code);
        RaiseChannelFailure(ResultChannelText::EventFailed);
    }
}

ResultChannel::~ResultChannel()
{
    UnmapViewOfFile(view);
    CloseHandle(event);
    CloseHandle(mapping);
}

std::wstring ResultChannel::CommandLineSwitches() const
{
    return std::wstring(UninstallerSwitch::Result) + UpperHex(reinterpret_cast<std::uintptr_t>(mapping)) +
           std::wstring(UninstallerSwitch::Done) + UpperHex(reinterpret_cast<std::uintptr_t>(event));
}

DWORD ResultChannel::WaitForResult() const
{
    WaitForSingleObject(event, INFINITE);
    return *static_cast<const volatile DWORD*>(view);
}

DWORD RunUninstaller(const std::wstring& commandLine, bool reinstall, bool skipServiceUnregistration)
{
    const ResultChannel channel;
    std::wstring fullCommandLine = commandLine;
    fullCommandLine += UninstallerSwitch::Unattended;
    fullCommandLine += channel.CommandLineSwitches();
    if (reinstall)
        fullCommandLine += UninstallerSwitch::Reinstall;
    if (skipServiceUnregistration)
        fullCommandLine += UninstallerSwitch::SkipServiceUnregistration;

    const DWORD exitCode = RunProcess(fullCommandLine, true);
    if ((exitCode & DeliveredLaterBit) == 0)
        return exitCode;
    return channel.WaitForResult();
}
