/*
 * Lists the existing folders above a path, and judges one folder by its owner and access list.
 */
#include "winsys/FolderTrust.h"
#include <aclapi.h>
#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "winsys/UniqueHandle.h"
#include "winsys/Volume.h"

namespace {
bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // The failure value has every bit set, so it would pass the directory test on its own.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
} // namespace

// Goes from the root down: with root C:\, the path C:\A\B\f.txt gives C:\, C:\A and C:\A\B.
// Folders that do not exist are skipped.
std::vector<std::wstring> ExistingFoldersAbove(const std::wstring& path)
{
    const std::wstring root = Ravix::VolumeRootOf(path.c_str());
    std::vector<std::wstring> folders;
    if (IsFolder(root))
        folders.push_back(root);
    if (path.size() <= root.size() || _wcsnicmp(path.c_str(), root.c_str(), root.size()) != 0)
        return folders;
    // Each separator after the root ends one folder above path.
    for (size_t end = path.find(L'\\', root.size()); end != std::wstring::npos; end = path.find(L'\\', end + 1))
    {
        const std::wstring folder = path.substr(0, end);
        // A separator at the very end closes the path itself, not a folder above it.
        if (end + 1 < path.size() && IsFolder(folder))
            folders.push_back(folder);
    }
    return folders;
}

TrustVerdict JudgeFolder(const std::wstring& path, const TrustedPrincipals& trusted)
{
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD result =
        GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &dacl, nullptr, &descriptor);
    if (result != ERROR_SUCCESS)
        throw SystemError(GetNamedSecurityInfoCall, result);
    // The owner and the list point into this one block, so it must outlive the judgement below.
    const Ravix::UniqueLocal descriptorMemory(descriptor);
    return JudgeObject(owner, dacl, trusted, FolderUnsafeRights());
}
