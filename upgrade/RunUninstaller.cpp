/*
 * Starts an uninstaller unattended and obtains its result, either from the exit code or through
 * shared memory. ResultChannel creates an inheritable mapping and event and puts their handle
 * values on the command line; the result is read from the mapping once the event is set. The wait
 * takes place only when the exit code says that the result comes later.
 */
#include "upgrade/RunUninstaller.h"

#include "foundation/CallNames.h"
#include "foundation/HexText.h"
#include "foundation/WException.h"
#include "foundation/WindowsErrorText.h"
#include "winsys/RunProcess.h"

namespace {
[[noreturn]] void RaiseChannelFailure(std::wstring_view callName)
{
    throw InstallError(FailedCallText(callName) + WindowsErrorText(GetLastError()));
}

// TRUE makes the handles inheritable, and an inherited handle has the same value in the child,
// which is why the values can be passed as text. The null descriptor means default security.
SECURITY_ATTRIBUTES InheritableAttributes()
{
    return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
}

constexpr DWORD DeliveredLaterBit = 1;
} // namespace

// The three objects are made in turn. A failure throws out of the constructor, and the members
// already set release what they hold.
ResultChannel::ResultChannel()
{
    SECURITY_ATTRIBUTES attributes = InheritableAttributes();
    mapping.reset(
        CreateFileMappingW(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0, sizeof(ResultChannelLayout), nullptr));
    if (!mapping)
        RaiseChannelFailure(CreateFileMappingCall);
    view.reset(MapViewOfFile(mapping.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(ResultChannelLayout)));
    if (!view)
        RaiseChannelFailure(MapViewOfFileCall);
    // Manual-reset and unset at first: once set, it stays set, so a result reported before the
    // wait begins is not missed.
    event.reset(CreateEventW(&attributes, TRUE, FALSE, nullptr));
    if (!event)
        RaiseChannelFailure(CreateEventWCall);
    Layout()->installerProcessId = GetCurrentProcessId();
}

ResultChannel::~ResultChannel()
{
    // The copy's handle is read from the view, so it goes before the view does.
    const Ravix::UniqueHandle copy(HandedOnCopy());
}

// The memory is volatile because another process writes to it: each read must fetch the current
// value.
volatile ResultChannelLayout* ResultChannel::Layout() const
{
    return static_cast<volatile ResultChannelLayout*>(view.get());
}

std::wstring ResultChannel::CommandLineSwitches() const
{
    return std::wstring(UninstallerSwitch::Result) + UpperHex(reinterpret_cast<std::uintptr_t>(mapping.get())) +
           std::wstring(UninstallerSwitch::Done) + UpperHex(reinterpret_cast<std::uintptr_t>(event.get()));
}

HANDLE ResultChannel::HandedOnCopy() const
{
    // Only a handle of a process counts: nothing else of this process is waited for or closed.
    const HANDLE copy = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(Layout()->copyProcess));
    return copy && GetProcessId(copy) != 0 ? copy : nullptr;
}

DWORD ResultChannel::WaitForResult() const
{
    // The event comes first: a copy that sets it and then ends has delivered.
    const HANDLE objects[] = {event.get(), HandedOnCopy()};
    // Without a handed-on copy the second entry is null, which the wait would reject, so the event
    // is waited for alone.
    const DWORD count = objects[1] ? 2 : 1;
    const DWORD waited = WaitForMultipleObjects(count, objects, FALSE, UninstallerResultWaitMs);
    if (waited == WAIT_OBJECT_0)
        return Layout()->result;
    if (waited == WAIT_OBJECT_0 + 1)
        throw UninstallerResultMissing(std::wstring(ResultChannelText::EndedWithoutResult));
    if (waited == WAIT_TIMEOUT)
        throw UninstallerResultMissing(std::wstring(ResultChannelText::NoResultInTime));
    RaiseChannelFailure(WaitForMultipleObjectsCall);
}

DWORD RunUninstaller(const std::wstring& commandLine, bool reinstall, bool skipServiceUnregistration)
{
    // The channel lives until this function returns, which keeps the mapping and the event open
    // for as long as the result may still arrive.
    const ResultChannel channel;
    std::wstring fullCommandLine = commandLine;
    fullCommandLine += UninstallerSwitch::Unattended;
    fullCommandLine += channel.CommandLineSwitches();
    if (reinstall)
        fullCommandLine += UninstallerSwitch::Reinstall;
    if (skipServiceUnregistration)
        fullCommandLine += UninstallerSwitch::SkipServiceUnregistration;

    const DWORD exitCode = RunProcess(fullCommandLine, true);
    // An exit code of 4 is returned as it stands. With 5, bit 0 is set, so the code is dropped and
    // the result from the channel is returned instead.
    if ((exitCode & DeliveredLaterBit) == 0)
        return exitCode;
    return channel.WaitForResult();
}
