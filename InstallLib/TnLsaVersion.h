#pragma once
// The operational version of the authentication package that LSA has loaded now: a newly installed
// package is only loaded after Windows restarts.
#include <windows.h>
#include <string_view>

namespace TnLsaVersionText {
inline constexpr std::wstring_view EncodeFailed =
    L"GetOperationalVersion(): Failed to retrieve operational TnLsa version. EncodeAuthParamsError.";
inline constexpr std::wstring_view RetrieveFailed =
    L"GetOperationalVersion(): Failed to retrieve operational TnLsa version.";
} // namespace TnLsaVersionText

// Sends the get-operational-version request to the package and returns the version it answers with.
// Raises SystemError when the call fails, WLitException when no usable reply (with the tag) came back.
DWORD GetOperationalVersion(HANDLE lsaHandle, ULONG packageId);

// Connects to LSA, looks the package up by its LSA name and asks it (GetOperationalVersion).
// Raises SystemError or WLitException.
DWORD QueryOperationalVersion();
