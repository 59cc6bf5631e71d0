/*
 * Prepares and restores a machine for tests that install TnLsa.dll as an LSA authentication
 * package, and reads back what they changed. SetUp insists on a machine without traces of the
 * package, remembers the package list, resets the installer state and puts the built DLL in place;
 * TearDown removes the DLL copies and the count key and puts the list back. Helpers that touch the
 * Lsa and Session Manager keys ask for the 64-bit registry view, while the count key is written
 * and deleted in the 32-bit view. The path helpers allow for file system redirection in a 32-bit
 * process.
 */
#include "LsaMachine.h"

#include <algorithm>

#include "core/InstallerState.h"
#include "testsupport/MachineRead.h"
#include "testsupport/TestEnv.h"

namespace lsa_test {

namespace {

const wchar_t* const CountSubKey = L"SOFTWARE\\Tandrel\\TnLsa";
const wchar_t* const LsaSubKey = L"SYSTEM\\CurrentControlSet\\Control\\Lsa";
const wchar_t* const SessionManagerSubKey = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";

// True for a 32-bit process on 64-bit Windows. The call needs its leading :: because this function
// has the same name as the Windows one.
bool IsWow64Process()
{
    BOOL wow64 = FALSE;
    ::IsWow64Process(GetCurrentProcess(), &wow64);
    return wow64 != FALSE;
}

std::wstring WindowsDir()
{
    wchar_t windows[MAX_PATH];
    const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    return std::wstring(windows, length);
}

// Gives an empty list when the key or value is missing or has no data. Empty elements in the
// middle are kept, which the usual loop that stops at the first empty string would lose.
std::vector<std::wstring> ReadMultiString(const wchar_t* subKey, const wchar_t* name)
{
    std::vector<std::wstring> elements;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return elements;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS && size != 0)
    {
        // The extra character is a null beyond the data, so the search for a terminator below
        // succeeds even if the stored value lacks its last one.
        std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
        RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size);
        // Every element ends with a terminator (elements may be empty); one more ends the list.
        size_t length = size / sizeof(wchar_t);
        // Drops the null that closes the list. For "a\0b\0\0" the length goes from 5 to 4, and the
        // loop yields "a" and "b" and ends at position 4.
        if (length != 0 && data[length - 1] == L'\0')
            --length;
        for (size_t at = 0; at < length;)
        {
            const size_t end = data.find(L'\0', at);
            elements.push_back(data.substr(at, end - at));
            at = end + 1;
        }
    }
    RegCloseKey(key);
    return elements;
}

} // namespace

std::wstring NativeSystemDir()
{
    // In a 32-bit process system32 is redirected to syswow64, and sysnative is the alias that
    // reaches the real directory.
    return WindowsDir() + (IsWow64Process() ? L"\\sysnative" : L"\\system32");
}

std::wstring NativeCopy()
{
    return NativeSystemDir() + L"\\TnLsa.dll";
}

std::wstring RedirectedCopy()
{
    // Empty in a native process, where no redirection takes place.
    return IsWow64Process() ? WindowsDir() + L"\\syswow64\\TnLsa.dll" : std::wstring();
}

std::vector<std::wstring> AsideFiles()
{
    std::vector<std::wstring> found;
    for (const std::wstring& name : testsupport::NamesIn(NativeSystemDir(), L"TnL*.tmp"))
        found.push_back(NativeSystemDir() + L"\\" + name);
    return found;
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void CopyOrFail(const std::wstring& from, const std::wstring& to)
{
    // A failed ASSERT leaves only this function, so the caller goes on unless it checks for the
    // failure itself. FALSE allows an existing target to be overwritten.
    ASSERT_TRUE(CopyFileW(from.c_str(), to.c_str(), FALSE)) << GetLastError();
}

std::optional<DWORD> RefCount()
{
    DWORD value = 0;
    DWORD size = sizeof value;
    // A value of another type also counts as missing. Callers can tell a stored 0 from no count at
    // all.
    if (RegGetValueW(HKEY_LOCAL_MACHINE, CountSubKey, L"RefCount", RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

void SetRefCount(DWORD count)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, CountSubKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"RefCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
    RegCloseKey(key);
}

bool CountKeyIn64BitView()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, CountSubKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void DeleteCountKey()
{
    // The subkey goes first, because RegDeleteKeyExW refuses to delete a key that still has
    // subkeys.
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(CountSubKey) + L"\\Shares").c_str(), KEY_WOW64_32KEY, 0);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, CountSubKey, KEY_WOW64_32KEY, 0);
}

std::vector<std::wstring> AuthenticationPackages()
{
    return ReadMultiString(LsaSubKey, L"Authentication Packages");
}

// Tells a missing value from an empty list, for which AuthenticationPackages gives the same
// result. TearDown needs the difference to restore the machine exactly.
bool AuthenticationPackagesPresent()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, LsaSubKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return false;
    const bool present =
        RegQueryValueExW(key, L"Authentication Packages", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return present;
}

void DeleteAuthenticationPackages()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, LsaSubKey, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueW(key, L"Authentication Packages");
    RegCloseKey(key);
}

void SetAuthenticationPackages(const std::vector<std::wstring>& names)
{
    // Each name gets its own terminator and one more closes the list: {"msv1_0"} becomes 8
    // characters, stored as 16 bytes.
    std::wstring data;
    for (const std::wstring& name : names)
        data += name + L'\0';
    data += L'\0';
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, LsaSubKey, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &key), ERROR_SUCCESS);
    RegSetValueExW(key, L"Authentication Packages", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                   static_cast<DWORD>(data.size() * sizeof(wchar_t)));
    RegCloseKey(key);
}

size_t Occurrences(const std::vector<std::wstring>& names, const std::wstring& name)
{
    return static_cast<size_t>(std::count(names.begin(), names.end(), name));
}

// Windows keeps these entries in pairs of source and target, where an empty target means deletion
// at restart. The empty elements therefore matter.
std::vector<std::wstring> PendingRenames()
{
    return ReadMultiString(SessionManagerSubKey, L"PendingFileRenameOperations");
}

std::wstring BuiltTnLsa()
{
    return testsupport::TestEnv::BinDir() +
           (testsupport::TestEnv::Is64BitPrefix() ? L"\\programs64\\bin\\TnLsa.dll" : L"\\programs32\\bin\\TnLsa.dll");
}

std::wstring TestTnLsa(int major)
{
    return testsupport::TestEnv::TestProgram(L"TnLsaV" + std::to_wstring(major) + L".dll");
}

void LsaMachineTest::SetUp()
{
    packagesValueWasAbsent = !AuthenticationPackagesPresent();
    // Supplies a minimal list where there is none, before the list is remembered.
    if (packagesValueWasAbsent)
        SetAuthenticationPackages({L"msv1_0"});
    originalPackages = AuthenticationPackages();
    // Traces of an earlier installation would distort counts and file checks, so the test does not
    // start on such a machine.
    ASSERT_EQ(Occurrences(originalPackages, L"TnLsa"), 0u);
    ASSERT_FALSE(Exists(NativeCopy()));
    ASSERT_FALSE(RefCount());
    ASSERT_TRUE(PendingRenames().empty());
    // Assigns only the InstallerStateFields part, so no setting from an earlier test carries over.
    // It must come before the individual fields are set.
    static_cast<InstallerStateFields&>(InstallerState()) = InstallerStateFields{};
    InstallerState().interactive = false;
    InstallerState().installDir = installDir.Path();
    CopyOrFail(BuiltTnLsa(), Source());
}

void LsaMachineTest::TearDown()
{
    static_cast<InstallerStateFields&>(InstallerState()) = InstallerStateFields{};
    DeleteFileW(NativeCopy().c_str());
    for (const std::wstring& aside : AsideFiles())
        DeleteFileW(aside.c_str());
    DeleteCountKey();
    // Uses the flag from SetUp: a value that was absent is deleted again, not left behind as a
    // list.
    if (packagesValueWasAbsent)
        DeleteAuthenticationPackages();
    else
        SetAuthenticationPackages(originalPackages);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, SessionManagerSubKey, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &key) ==
        ERROR_SUCCESS)
    {
        // Removing the whole value loses nothing older, because SetUp required the list to be
        // empty.
        RegDeleteValueW(key, L"PendingFileRenameOperations");
        RegCloseKey(key);
    }
}

const std::wstring& LsaMachineTest::Commands() const
{
    return InstallerState().uninstallCommands;
}

std::vector<BYTE> UnpackedTnLsa()
{
    // Reads from the installer state's current directory, so it must be called before TearDown
    // resets that state.
    const std::string bytes = ContentOf(InstallerState().installDir + L"\\TnLsa.dll");
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

} // namespace lsa_test
