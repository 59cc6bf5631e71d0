// A fresh, uniquely named folder under the temporary folder, removed with all its contents at scope end.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::wstring& Path() const { return path_; }
    // Path of an entry inside the folder (not created).
    std::wstring Join(std::wstring_view name) const;

private:
    std::wstring path_;
};

// Removes a file or a folder tree, clearing read-only attributes on the way; true when nothing is left.
bool RemoveTree(const std::wstring& path);

// Creates a file holding the given bytes (replacing it); throws std::runtime_error on failure.
void WriteFileBytes(const std::wstring& path, std::string_view bytes);

} // namespace testsupport
