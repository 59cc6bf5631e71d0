#pragma once
// A resource of the running executable, in memory for the life of the process.
#include <windows.h>
#include <string_view>

namespace LoadResourceDataText {
inline constexpr std::wstring_view FindFailed = L"FindResourceW() failed: ";
inline constexpr std::wstring_view LoadFailed = L"LoadResource() failed: ";
inline constexpr std::wstring_view LockFailed = L"LockResource() failed: ";
inline constexpr std::wstring_view SizeFailed = L"SizeofResource() failed: ";
} // namespace LoadResourceDataText

struct ResourceData
{
    const BYTE* address;
    DWORD size;
};

// Raises InstallError with the failed call and the Windows error text.
ResourceData LoadResourceData(const wchar_t* identifier, const wchar_t* type);
