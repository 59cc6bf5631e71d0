#pragma once
// Running an uninstaller unattended and reading its result, by exit code or through the result channel.
#include <windows.h>
#include "foundation/HexText.h"
#include "core/ProgramSwitches.h"
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/WException.h"
#include "winsys/UniqueHandle.h"
#include "core/ResultChannelLayout.h"

namespace ResultChannelText {
inline constexpr std::wstring_view EndedWithoutResult = L"The uninstaller ended without reporting its result";
inline constexpr std::wstring_view NoResultInTime = L"The uninstaller reported no result in the time allowed";
} // namespace ResultChannelText

// How long an uninstaller may take to report its result once its first process has ended.
inline constexpr DWORD UninstallerResultWaitMs = 30 * 60 * 1000;

// The uninstaller ended, or ran out of time, without reporting its result.
class UninstallerResultMissing : public WStrException
{
public:
    using WStrException::WStrException;
};

// What an uninstaller reports its result through when its exit code has bit 0 set: an unnamed paging-file
// mapping (core/ResultChannelLayout.h: the result first, then what lets the installer watch the uninstaller's
// copy), and an unnamed manual-reset event, both inheritable. Raises InstallError.
class ResultChannel
{
public:
    ResultChannel();
    ~ResultChannel();
    ResultChannel(const ResultChannel&) = delete;
    ResultChannel& operator=(const ResultChannel&) = delete;

    HANDLE Mapping() const { return mapping.get(); }
    HANDLE Event() const { return event.get(); }
    // " -result=<mapping> -done=<event>", the handle values in upper-case hexadecimal.
    std::wstring CommandLineSwitches() const;
    // Waits for the event, then reads the 32-bit result. When the uninstaller handed on to a copy of itself,
    // the copy's end without the event raises UninstallerResultMissing EndedWithoutResult; so does no event
    // within UninstallerResultWaitMs (NoResultInTime).
    DWORD WaitForResult() const;

private:
    // The copy's process handle the uninstaller handed on through the mapping; null when none.
    HANDLE HandedOnCopy() const;

    volatile ResultChannelLayout* Layout() const;

    Ravix::UniqueHandle mapping;
    Ravix::UniqueMapView view;
    Ravix::UniqueHandle event;
};

// Runs commandLine with the switches " -unat", " -result=", " -done=" and, when set, " -reinstall" and
// " -skipUnregSvc", letting it inherit the channel's handles; returns the exit code, or, when that has
// bit 0 set, the result delivered through the channel. Raises InstallError when nothing can be started,
// UninstallerResultMissing when the result never comes.
DWORD RunUninstaller(const std::wstring& commandLine, bool reinstall, bool skipServiceUnregistration);
