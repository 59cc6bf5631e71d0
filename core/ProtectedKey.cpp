/*
 * Creates, reads, writes and removes machine registry keys whose content elevated programs act on.
 * CreateProtectedMachineKey builds the path level by level with a restrictive descriptor, and the
 * returned handle serves the string and flush functions. As a key that already existed keeps its
 * own security, UntrustedKeyOwner lets a caller judge the owner of an opened key. Creating,
 * writing and flushing throw SystemError, while reading and deleting report or ignore failure
 * quietly.
 */
#include "core/ProtectedKey.h"

#include <vector>

#include <string>

#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "winsys/AdministratorsOnlyDescriptor.h"
#include "winsys/ObjectTrust.h"
#include "core/SiteKey.h"

#include <aclapi.h>

namespace {
constexpr REGSAM View = KEY_WOW64_32KEY;

Ravix::UniqueHKey CreateKey(const std::wstring& path, SECURITY_ATTRIBUTES* attributes)
{
    Ravix::UniqueHKey key;
    const LSTATUS status =
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE | READ_CONTROL | View, attributes, key.put(), nullptr);
    // Registry functions return their error code directly, so the exception is built from status
    // and not from GetLastError.
    if (status != ERROR_SUCCESS)
        throw SystemError(CallNameFor(RegCreateKeyExCall, path), static_cast<DWORD>(status));
    return key;
}
} // namespace

Ravix::UniqueHKey CreateProtectedMachineKey(std::wstring_view path)
{
    const AdministratorsOnlyDescriptor descriptor(AdministratorsOnlyDescriptor::RegistryKey);
    SECURITY_ATTRIBUTES attributes = descriptor.Attributes();

    const std::wstring full(path);
    const std::wstring product(ProductRegistryKey);
    // The product key gets default security; only the levels below it get the descriptor. The path
    // must begin with the product key: for P\A\B with product P, the search starts behind the
    // first backslash, the loop creates P\A, and the last call creates P\A\B.
    CreateKey(product, nullptr);
    // Each key below the product key, outermost first; one that exists keeps its descriptor.
    for (size_t at = full.find(L'\\', product.size() + 1); at != std::wstring::npos; at = full.find(L'\\', at + 1))
        CreateKey(full.substr(0, at), &attributes);
    return CreateKey(full, &attributes);
}

void FlushProtectedKey(HKEY key)
{
    const LSTATUS status = RegFlushKey(key);
    if (status != ERROR_SUCCESS)
        throw SystemError(RegFlushKeyCall, static_cast<DWORD>(status));
}

std::wstring UntrustedKeyOwner(HKEY key)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD status = GetSecurityInfo(key, SE_REGISTRY_KEY, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                         nullptr, &descriptor);
    if (status != ERROR_SUCCESS)
        return std::wstring(SystemError(GetSecurityInfoCall, status).Description());
    const TrustVerdict verdict = JudgeOwner(owner, TrustedPrincipals::OfThisProcess());
    // The owner points into the descriptor's memory, so its text must be made before LocalFree.
    std::wstring principal = verdict.IsSafe() ? std::wstring() : PrincipalText(owner);
    LocalFree(descriptor);
    return principal;
}

void DeleteEmptyMachineKey(std::wstring_view path)
{
    const std::wstring full(path);
    Ravix::UniqueHKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, full.c_str(), 0, KEY_QUERY_VALUE | View, key.put()) != ERROR_SUCCESS)
        return;
    DWORD subkeys = 0, values = 0;
    // RegDeleteKeyW refuses a key with subkeys but would delete one that still has values, so both
    // counts are checked first.
    if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS ||
        subkeys != 0 || values != 0)
        return;
    // A key deleted while a handle is open is only marked for deletion until the last handle
    // closes.
    key.reset();
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, full.c_str());
}

std::optional<std::wstring> ReadKeyString(HKEY key, std::wstring_view name)
{
    const std::wstring valueName(name);
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    // Stored strings may lack a terminator, so one zeroed character is added: 10 bytes give 6
    // characters. A value that grows between the two queries fails the second one and yields none.
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(data.data(), wcsnlen(data.data(), data.size()));
}

void WriteKeyString(HKEY key, std::wstring_view name, std::wstring_view value)
{
    const std::wstring text(value);
    // The size is in bytes and includes the terminator: a two-character text is written as 6
    // bytes.
    const LSTATUS status =
        RegSetValueExW(key, std::wstring(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS)
        throw SystemError(RegSetValueExCall, static_cast<DWORD>(status));
}
