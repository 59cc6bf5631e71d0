/*
 * Writes and removes the registry keys through which COM finds the configuration class. Small
 * helpers build the key paths, and the read, write and delete helpers take the registry view as an
 * argument. Unregistration first checks whose command is registered, then clears both views, and
 * last writes the class again for another installed copy if there is one. Nothing is rolled back:
 * an exception part way leaves the changes already made.
 */
#include "programs/TssCfgManip/ComRegistration.h"

#include <windows.h>

#include <sddl.h>

#include <cwchar>
#include <vector>

#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "winsys/CommandLineArgument.h"
#include "winsys/Path.h"
#include "winsys/UniqueHandle.h"
#include "programs/TssCfgManip/InstalledSiteServer.h"

using namespace ComRegistrationName;

namespace {

// Both registry views; in a 32-bit system both name the one registry.
constexpr REGSAM Views[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};
// The view a 32-bit program of an older version wrote into.
constexpr REGSAM OwnView = KEY_WOW64_32KEY;
constexpr wchar_t TypeLibraryResourceType[] = L"TYPELIB";
constexpr WORD TypeLibraryResource = 1;

std::wstring Classes(std::wstring_view path)
{
    return std::wstring(ClassesKey) + L"\\" + std::wstring(path);
}

std::wstring ClassKey()
{
    return Classes(L"CLSID\\" + std::wstring(ClassId));
}

std::wstring ProgIdKey()
{
    return Classes(ProgId);
}

std::wstring AppIdKey()
{
    return Classes(L"AppID\\" + std::wstring(AppId));
}

// AppID\<file name>: the AppID of a process COM did not start.
std::wstring AppIdOfFileKey(const std::wstring& executable)
{
    return Classes(L"AppID\\" + SplitPath(executable).lastComponent);
}

std::wstring LibraryKey()
{
    return Classes(L"TypeLib\\" + std::wstring(LibraryId));
}

std::wstring InterfaceKey()
{
    return Classes(L"Interface\\" + std::wstring(InterfaceId));
}

void WriteValue(REGSAM view, const std::wstring& subKey, const wchar_t* name, DWORD type, const void* data, DWORD size)
{
    Ravix::UniqueHKey key;
    // Creates missing parent keys and opens a key that already exists, so registration can be
    // repeated and needs no fixed order of writes.
    LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr,
                                     key.put(), nullptr);
    if (status != ERROR_SUCCESS)
        throw SystemError(RegCreateKeyExCall, static_cast<DWORD>(status));
    status = RegSetValueExW(key.get(), name, 0, type, static_cast<const BYTE*>(data), size);
    if (status != ERROR_SUCCESS)
        throw SystemError(RegSetValueExCall, static_cast<DWORD>(status));
}

void WriteText(REGSAM view, const std::wstring& subKey, const wchar_t* name, std::wstring_view value)
{
    const std::wstring text(value);
    // The size is in bytes and includes the terminator: the text 1.0 takes (3 + 1) * 2 = 8.
    WriteValue(view, subKey, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void WriteDefault(REGSAM view, const std::wstring& subKey, std::wstring_view value)
{
    // A null name addresses the key's unnamed default value.
    WriteText(view, subKey, nullptr, value);
}

// The self-relative descriptor of the text, as COM reads it from the AppID.
std::vector<BYTE> DescriptorBytes(std::wstring_view sddl)
{
    // The conversion allocates the descriptor with LocalAlloc; its bytes are copied out before the
    // owner goes out of scope.
    Ravix::UniqueLocal descriptor;
    ULONG size = 0;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(std::wstring(sddl).c_str(), SDDL_REVISION_1,
                                                              reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.put()),
                                                              &size))
        throw SystemError(ConvertStringSecurityDescriptorToSecurityDescriptorCall, GetLastError());
    const BYTE* bytes = static_cast<const BYTE*>(descriptor.get());
    return std::vector<BYTE>(bytes, bytes + size);
}

void WriteDescriptor(REGSAM view, const std::wstring& subKey, const wchar_t* name, std::wstring_view sddl)
{
    const std::vector<BYTE> bytes = DescriptorBytes(sddl);
    WriteValue(view, subKey, name, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
}

// Gives an empty string for a missing key, a missing value, another type or a text too long for
// the buffer, so callers cannot tell these apart.
std::wstring ReadText(REGSAM view, const std::wstring& subKey, const wchar_t* name)
{
    Ravix::UniqueHKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_QUERY_VALUE | view, key.put()) != ERROR_SUCCESS)
        return {};
    wchar_t buffer[2 * MAX_PATH] = {};
    // One of the 520 characters is held back, so the zero-filled buffer stays terminated even when
    // the stored text is not.
    DWORD size = sizeof buffer - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    return buffer;
}

bool Names(const std::wstring& value, std::wstring_view expected)
{
    return _wcsicmp(value.c_str(), std::wstring(expected).c_str()) == 0;
}

void DeleteTree(REGSAM view, const std::wstring& subKey)
{
    Ravix::UniqueHKey key;
    LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_ALL_ACCESS | view, key.put());
    if (status == ERROR_FILE_NOT_FOUND)
        return;
    // RegDeleteTreeW takes no view, so it works through a handle opened in the right one. With a
    // null subkey it empties the key but leaves the key itself, which RegDeleteKeyExW then
    // removes.
    if (status == ERROR_SUCCESS)
        status = RegDeleteTreeW(key.get(), nullptr);
    key.reset();
    if (status == ERROR_SUCCESS)
        status = RegDeleteKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), view, 0);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        throw SystemError(RegDeleteTreeCall, static_cast<DWORD>(status));
}

std::wstring ServerCommand(const std::wstring& executable)
{
    // UnregisterComServer compares against this same text, so a change of quoting here would make
    // existing registrations look like another copy's.
    return QuoteArgument(executable, Quoting::Always);
}

// The class and its ProgID, as every version writes them.
void WriteClass(REGSAM view, const std::wstring& executable)
{
    WriteDefault(view, ClassKey(), Description);
    WriteDefault(view, ClassKey() + L"\\LocalServer32", ServerCommand(executable));
    WriteDefault(view, ClassKey() + L"\\ProgID", ProgId);
    WriteDefault(view, ProgIdKey(), Description);
    WriteDefault(view, ProgIdKey() + L"\\CLSID", ClassId);
}

// The class refers to the AppID and the library by id, and the interface to the library and its
// version, so the groups written here must agree.
void WriteFullRegistration(REGSAM view, const std::wstring& executable)
{
    WriteClass(view, executable);
    WriteText(view, ClassKey(), L"AppID", AppId);
    WriteDefault(view, ClassKey() + L"\\TypeLib", LibraryId);

    WriteDefault(view, AppIdKey(), Description);
    WriteDescriptor(view, AppIdKey(), L"LaunchPermission", LaunchPermission);
    WriteDescriptor(view, AppIdKey(), L"AccessPermission", AccessPermission);
    WriteText(view, AppIdOfFileKey(executable), L"AppID", AppId);

    const std::wstring version = LibraryKey() + L"\\" + std::wstring(LibraryVersion);
    WriteDefault(view, version, LibraryDescription);
    WriteDefault(view, version + L"\\FLAGS", L"0");
    WriteDefault(view, version + L"\\HELPDIR", SplitPath(executable).parent);
    // The same file stands under win32 and win64, so clients of either width find the library in
    // this executable.
    WriteDefault(view, version + L"\\0\\win32", executable);
    WriteDefault(view, version + L"\\0\\win64", executable);

    WriteDefault(view, InterfaceKey(), InterfaceName);
    WriteDefault(view, InterfaceKey() + L"\\ProxyStubClsid32", AutomationMarshaler);
    WriteDefault(view, InterfaceKey() + L"\\ProxyStubClsid", AutomationMarshaler);
    WriteDefault(view, InterfaceKey() + L"\\TypeLib", LibraryId);
    WriteText(view, InterfaceKey() + L"\\TypeLib", L"Version", LibraryVersion);
}

void RemoveRegistrations(REGSAM view, const std::wstring& executable)
{
    DeleteTree(view, ClassKey());
    // A ProgID is a plain name that another class could have taken over, so it is deleted only
    // while it still points to this class. The file-name key below is tested the same way.
    if (Names(ReadText(view, ProgIdKey() + L"\\CLSID", nullptr), ClassId))
        DeleteTree(view, ProgIdKey());
    DeleteTree(view, AppIdKey());
    if (Names(ReadText(view, AppIdOfFileKey(executable), L"AppID"), AppId))
        DeleteTree(view, AppIdOfFileKey(executable));
    DeleteTree(view, LibraryKey());
    DeleteTree(view, InterfaceKey());
}

} // namespace

bool ServesConfigClass(const std::wstring& executable)
{
    // Loaded as data, the file runs no code and can be built for another processor width; only its
    // resources are read.
    const Ravix::UniqueModule module(
        LoadLibraryExW(executable.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    return module && FindResourceW(module.get(), MAKEINTRESOURCEW(TypeLibraryResource), TypeLibraryResourceType);
}

void RegisterComServer(const std::wstring& executable)
{
    for (REGSAM view : Views)
        WriteFullRegistration(view, executable);
}

void UnregisterComServer(const std::wstring& executable)
{
    // The 32-bit view is enough to tell the owner, since RegisterComServer and the older form of
    // registration both write there.
    const std::wstring server = ReadText(OwnView, ClassKey() + L"\\LocalServer32", nullptr);
    // An empty command does not stop the removal, so the remains of a partly deleted registration
    // are cleared.
    if (!server.empty() && _wcsicmp(server.c_str(), ServerCommand(executable).c_str()) != 0)
        return;
    // Where both views reach the same key, the second pass finds it gone, which DeleteTree
    // accepts.
    for (REGSAM view : Views)
        RemoveRegistrations(view, executable);
    const std::wstring successor = OtherInstalledSiteServer(executable);
    if (successor.empty())
        return;
    // The successor is registered after the removal, which would otherwise delete the keys just
    // written.
    if (ServesConfigClass(successor))
        return RegisterComServer(successor);
    // An older copy is written into the 32-bit view alone.
    WriteClass(OwnView, successor);
}
