#pragma once
// Running an uninstaller unattended and reading its result, by exit code or through the result channel.
#include <windows.h>
#include "foundation/HexText.h"
#include "core/ProgramSwitches.h"
#include <cstdint>
#include <string>
#include <string_view>

namespace ResultChannelText {
inline constexpr std::wstring_view MappingFailed = L"CreateFileMapping() failed: ";
inline constexpr std::wstring_view ViewFailed = L"MapViewOfFile() failed: ";
inline constexpr std::wstring_view EventFailed = L"CreateEventW() failed: ";
} // namespace ResultChannelText


// What an uninstaller reports its result through when its exit code has bit 0 set: 4 bytes of an unnamed
// paging-file mapping, and an unnamed manual-reset event, both inheritable. Raises InstallError.
class ResultChannel
{
public:
    ResultChannel();
    ~ResultChannel();
    ResultChannel(const ResultChannel&) = delete;
    ResultChannel& operator=(const ResultChannel&) = delete;

    HANDLE Mapping() const { return mapping; }
    HANDLE Event() const { return event; }
    // " -result=<mapping> -done=<event>", the handle values in upper-case hexadecimal.
    std::wstring CommandLineSwitches() const;
    // Waits without time-out for the event, then reads the 32-bit result.
    DWORD WaitForResult() const;

private:
    HANDLE mapping = nullptr;
    const void* view = nullptr;
    HANDLE event = nullptr;
};

// Runs commandLine with the switches " -unat", " -result=", " -done=" and, when set, " -reinstall" and
// " -skipUnregSvc", letting it inherit the channel's handles; returns the exit code, or, when that has
// bit 0 set, the result delivered through the channel. Raises InstallError when nothing can be started.
DWORD RunUninstaller(const std::wstring& commandLine, bool reinstall, bool skipServiceUnregistration);
