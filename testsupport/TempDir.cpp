/*
 * Gives a test its own folder on disk and clears it away again. The constructor joins the
 * temporary root with a generated name and creates the folder, and the destructor hands the path
 * to RemoveTree, which calls itself for each entry.
 */
#include "testsupport/TempDir.h"

#include "winsys/FolderEntries.h"
#include "testsupport/ScopedHandles.h"

#include <windows.h>

#include <atomic>
#include <stdexcept>

namespace testsupport {

namespace {

std::wstring TempRoot()
{
    wchar_t buffer[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    // On success the length leaves out the terminator; a larger value is the size needed, with no
    // path written.
    if (length == 0 || length > MAX_PATH)
        throw std::runtime_error("TempDir: GetTempPathW failed");
    return std::wstring(buffer, length);
}

std::wstring UniqueName()
{
    // The counter keeps names apart that one process makes within the same tick.
    static std::atomic<unsigned> counter{0};
    return L"tn-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount()) + L"-" +
           std::to_wstring(++counter);
}

} // namespace

TempDir::TempDir()
{
    const std::wstring root = TempRoot();
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::wstring candidate = root + UniqueName();
        if (CreateDirectoryW(candidate.c_str(), nullptr))
        {
            path_ = candidate;
            return;
        }
        // Only a taken name is worth another try; other errors would come back.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    throw std::runtime_error("TempDir: CreateDirectoryW failed");
}

TempDir::~TempDir()
{
    RemoveTree(path_);
}

std::wstring TempDir::Join(std::wstring_view name) const
{
    return path_ + L"\\" + std::wstring(name);
}

bool RemoveTree(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return true;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    // A link is removed as itself and not entered, so its target keeps its contents.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());

    Ravix::FolderEntries entries(path);
    // Results of entries are not collected: one that stays makes the final RemoveDirectoryW fail
    // on a folder that isn't empty.
    for (Ravix::FolderEntry entry; entries.Next(entry);)
        RemoveTree(entry.path);
    return RemoveDirectoryW(path.c_str()) != FALSE;
}

void WriteFileBytes(const std::wstring& path, std::string_view bytes)
{
    ScopedHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        throw std::runtime_error("WriteFileBytes: CreateFileW failed");
    DWORD written = 0;
    const BOOL ok = WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    if (!ok || written != bytes.size())
        throw std::runtime_error("WriteFileBytes: WriteFile failed");
}

} // namespace testsupport
