/*
 * Creates or re-protects the configuration folder, replaces files in it and reads whole input
 * files of limited size. Failures to create or write leave as ConfigSaveError with the path in the
 * text, while a failed read comes back as an empty optional without the reason.
 */
#include "programs/TssCfgManip/ConfigFiles.h"

#include <windows.h>

#include <aclapi.h>

#include <vector>

#include "foundation/CallNames.h"
#include "winsys/LinkRemoval.h"
#include "winsys/NewFileReplacement.h"
#include "winsys/UniqueHandle.h"
#include "winsys/WinSecurity.h"

namespace {

constexpr wchar_t SaveFailed[] = L"Configuration could not be saved: ";
constexpr std::wstring_view IsALink = L"': it is a link, which is not followed";
// 16,777,216 bytes; a file of exactly this size is still read. The limit also keeps the size
// within the DWORD that ReadFile takes.
constexpr DWORD MaxInputFileSize = 16 * 1024 * 1024;

[[noreturn]] void Fail(const wchar_t* call, DWORD error, const std::wstring& path)
{
    throw ConfigSaveError(std::wstring(SaveFailed) + L"'" + path + L"': " +
                          std::wstring(SystemError(call, error).Description()));
}

} // namespace

void MakeProtectedConfigFolder(const std::wstring& folder)
{
    ExplicitAccessList entries;
    entries.Add(LocalSystemSid(), GENERIC_ALL);
    entries.Add(AdministratorsSid(), GENERIC_ALL);
    const ProtectedDaclDescriptor descriptor(entries);
    SECURITY_ATTRIBUTES attributes = descriptor.Attributes();
    // The list is given at creation, so a new folder never exists with an inherited one.
    if (CreateDirectoryW(folder.c_str(), &attributes))
        return;
    // Fetched at once, since the next system call may overwrite it.
    DWORD error = GetLastError();
    DWORD existing = GetFileAttributesW(folder.c_str());
    // A link in place of the folder is removed, never given the list; one that stays is refused.
    if (IsLinkAttributes(existing))
    {
        if (!RemoveLinkOrNameIt(folder, existing))
            throw ConfigSaveError(std::wstring(SaveFailed) + L"'" + folder + std::wstring(IsALink));
        if (CreateDirectoryW(folder.c_str(), &attributes))
            return;
        error = GetLastError();
        existing = GetFileAttributesW(folder.c_str());
    }
    // INVALID_FILE_ATTRIBUTES has every bit set and would pass the directory test, so it is
    // checked on its own. A plain file under this name is refused here too.
    if (error != ERROR_ALREADY_EXISTS || existing == INVALID_FILE_ATTRIBUTES || !(existing & FILE_ATTRIBUTE_DIRECTORY))
        Fail(CreateDirectoryCall, error, folder);
    // The PROTECTED flag cuts off entries inherited from the parent folder; owner and group are
    // left as they are.
    const DWORD status = SetNamedSecurityInfoW(const_cast<wchar_t*>(folder.c_str()), SE_FILE_OBJECT,
                                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                               nullptr, descriptor.Dacl(), nullptr);
    if (status != ERROR_SUCCESS)
        Fail(SetNamedSecurityInfoCall, status, folder);
}

void WriteConfigFile(const std::wstring& path, std::string_view bytes)
{
    try
    {
        ReplaceWithNewFile(path, bytes);
    }
    catch (const SystemError& error)
    {
        Fail(error.CallName().c_str(), error.Code(), path);
    }
}

std::optional<std::string> ReadInputFile(const std::wstring& path)
{
    // Sharing only for reading keeps writers out while the file is open, so the size found below
    // still holds for the read.
    const Ravix::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return std::nullopt;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > MaxInputFileSize)
        return std::nullopt;
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    // An empty file skips the read and gives an empty string, which is not the same as nothing; a
    // short read counts as a failure.
    if (!bytes.empty() &&
        (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size()))
        return std::nullopt;
    return bytes;
}
