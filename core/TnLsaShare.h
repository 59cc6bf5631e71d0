#pragma once
// Which sites hold a share of the authentication package's "RefCount". "RefCount" stays the count every
// version reads and writes; beside it this version records, per site and under the package's mutex, that the
// site holds a share (written before the increase) or has given it back (written before the decrease). A
// run that finds the record never changes the count twice for one site; a kill between a record and the
// change it announces leaves the count at worst one too high, never one too low.
//
// Format. HKLM\SOFTWARE\Tandrel\TnLsa\Shares (32-bit view, Administrators and SYSTEM only), one REG_DWORD
// per site named by the site's service name: 1 holds a share, 0 gave it back. A site without a value was
// installed before the records existed (or is not installed): its share is given back once.
#include <windows.h>

#include <string_view>

namespace TnLsaShareFormat {
inline constexpr std::wstring_view KeyPath = L"SOFTWARE\\Tandrel\\TnLsa\\Shares";
inline constexpr DWORD Held = 1;
inline constexpr DWORD GivenBack = 0;
} // namespace TnLsaShareFormat

enum class TnLsaShare
{
    Unrecorded,
    Held,
    GivenBack,
};

// The site's record (a value of another type or an unreadable key reads as Unrecorded).
TnLsaShare ReadTnLsaShare(std::wstring_view site);
// Writes the record on the disk, creating the protected key when needed. Raises SystemError.
void WriteTnLsaShare(std::wstring_view site, TnLsaShare share);
// Deletes the site's record, and the key when no site has one left; false when the record stays.
bool DeleteTnLsaShare(std::wstring_view site);
