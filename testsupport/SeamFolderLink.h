// Test helper: a real folder that the import seam shows as a link, as Windows would show a junction:
// GetFileAttributesW gives it the reparse-point attributes, and RemoveDirectoryW of it removes the link itself
// (the folder and what is in it stay on disk). Every other call passes through. One at a time.
#pragma once

#include <windows.h>

#include <string>

#include "testsupport/ImportSeam.h"

namespace testsupport {

class SeamFolderLink
{
public:
    explicit SeamFolderLink(std::wstring path);
    ~SeamFolderLink();
    SeamFolderLink(const SeamFolderLink&) = delete;
    SeamFolderLink& operator=(const SeamFolderLink&) = delete;

    // Whether the code under test removed the link.
    bool Removed() const { return removed_; }

private:
    static DWORD WINAPI Attributes(LPCWSTR path);
    static BOOL WINAPI RemoveLink(LPCWSTR path);

    std::wstring path_;
    bool removed_ = false;
    ImportHook<decltype(&::GetFileAttributesW)> attributes_;
    ImportHook<decltype(&::RemoveDirectoryW)> remove_;
};

} // namespace testsupport
