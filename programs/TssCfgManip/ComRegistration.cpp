#include "programs/TssCfgManip/ComRegistration.h"

#include <windows.h>

#include <shlwapi.h>

#include <cwchar>

#include "foundation/WException.h"

using namespace ComRegistrationName;

namespace {

std::wstring ClassKey()
{
    return std::wstring(ClassesKey) + L"\\CLSID\\" + std::wstring(ClassId);
}

std::wstring ProgIdKey()
{
    return std::wstring(ClassesKey) + L"\\" + std::wstring(ProgId);
}

void WriteDefault(const std::wstring& subKey, std::wstring_view value)
{
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                     nullptr);
    if (status != ERROR_SUCCESS)
        throw SystemError(L"RegCreateKeyEx()", static_cast<DWORD>(status));
    const std::wstring text(value);
    status = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        throw SystemError(L"RegSetValueEx()", static_cast<DWORD>(status));
}

std::wstring ReadDefault(const std::wstring& subKey)
{
    wchar_t buffer[2 * MAX_PATH] = {};
    DWORD size = sizeof buffer - sizeof(wchar_t);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, subKey.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS)
        return {};
    return buffer;
}

std::wstring ServerCommand(const std::wstring& executable)
{
    return L"\"" + executable + L"\"";
}

void DeleteTree(const std::wstring& subKey)
{
    const LSTATUS status = SHDeleteKeyW(HKEY_LOCAL_MACHINE, subKey.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        throw SystemError(L"SHDeleteKey()", static_cast<DWORD>(status));
}

}  // namespace

void RegisterComServer(const std::wstring& executable)
{
    WriteDefault(ClassKey(), Description);
    WriteDefault(ClassKey() + L"\\LocalServer32", ServerCommand(executable));
    WriteDefault(ClassKey() + L"\\ProgID", ProgId);
    WriteDefault(ProgIdKey(), Description);
    WriteDefault(ProgIdKey() + L"\\CLSID", ClassId);
}

void UnregisterComServer(const std::wstring& executable)
{
    const std::wstring server = ReadDefault(ClassKey() + L"\\LocalServer32");
    const std::wstring ours = ServerCommand(executable);
    if (!server.empty() && _wcsicmp(server.c_str(), ours.c_str()) != 0)
        return;
    DeleteTree(ClassKey());
    if (_wcsicmp(ReadDefault(ProgIdKey() + L"\\CLSID").c_str(), std::wstring(ClassId).c_str()) == 0)
        DeleteTree(ProgIdKey());
}
