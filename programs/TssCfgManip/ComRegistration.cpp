#include "programs/TssCfgManip/ComRegistration.h"

#include <windows.h>

#include <shlwapi.h>

#include <cwchar>

#include "foundation/WException.h"
#include "programs/TssCfgManip/InstalledSiteServer.h"
#include "winsys/CommandLineArgument.h"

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
    const std::wstring text(value);
    const LSTATUS status = RegSetKeyValueW(HKEY_LOCAL_MACHINE, subKey.c_str(), nullptr, REG_SZ, text.c_str(),
                                           static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS)
        throw SystemError(L"RegSetKeyValue()", static_cast<DWORD>(status));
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
    return QuoteArgument(executable, Quoting::Always);
}

void DeleteTree(const std::wstring& subKey)
{
    const LSTATUS status = SHDeleteKeyW(HKEY_LOCAL_MACHINE, subKey.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        throw SystemError(L"SHDeleteKey()", static_cast<DWORD>(status));
}

} // namespace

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
    if (!server.empty() && _wcsicmp(server.c_str(), ServerCommand(executable).c_str()) != 0)
        return;
    const std::wstring successor = OtherInstalledSiteServer(executable);
    if (!successor.empty())
        return RegisterComServer(successor);
    DeleteTree(ClassKey());
    if (_wcsicmp(ReadDefault(ProgIdKey() + L"\\CLSID").c_str(), std::wstring(ClassId).c_str()) == 0)
        DeleteTree(ProgIdKey());
}
