/*
 * Looks through the existing installations for another site's copy of the configuration tool.
 * OtherInstalledSiteServer builds the tool's path in one installation folder after another, passes
 * over paths that are no file or that lead to the calling executable, and returns the first one
 * left. Two paths are compared by the file they open, and by their text only when that is not
 * possible.
 */
#include "programs/TssCfgManip/InstalledSiteServer.h"

#include <windows.h>

#include <cwchar>
#include <memory>
#include <optional>
#include <type_traits>

#include "winsys/Path.h"
#include "winsys/UniqueHandle.h"
#include "core/ExistingInstallation.h"

namespace {

struct FileIdentity
{
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
    bool operator==(const FileIdentity& other) const
    {
        return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow;
    }
};

// The volume and file index, so that different spellings of one file (case, short names) compare equal.
std::optional<FileIdentity> IdentityOf(const std::wstring& path)
{
    // Access 0 asks for metadata only, and full sharing lets the open succeed beside other users
    // of the file, such as a process running it.
    const HANDLE opened = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const Ravix::UniqueHandle file(opened);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.get(), &information))
        return std::nullopt;
    return FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

bool IsFile(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SameFile(const std::wstring& a, const std::wstring& b)
{
    const std::optional<FileIdentity> first = IdentityOf(a);
    const std::optional<FileIdentity> second = IdentityOf(b);
    if (first && second)
        return *first == *second;
    // An identity is missing when a file cannot be opened, for example because it no longer
    // exists; then the spelling decides, letter case ignored.
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

} // namespace

std::wstring OtherInstalledSiteServer(const std::wstring& executable)
{
    for (const ExistingInstallation& installation : LoadExistingInstallations())
    {
        if (installation.targetDir.empty())
            continue;
        const std::wstring candidate = JoinPath(installation.targetDir, ServerFileName);
        if (IsFile(candidate) && !SameFile(candidate, executable))
            return candidate;
    }
    return {};
}
