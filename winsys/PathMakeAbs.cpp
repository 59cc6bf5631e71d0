/*
 * Makes a path absolute in two calls, one for the size and one for the text, and assigns the
 * output only on success.
 */
#include "winsys/PathMakeAbs.h"
#include <vector>

namespace Ravix {

DWORD MakeAbsolutePath(const std::wstring& path, std::wstring& absolutePath)
{
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return GetLastError();
    std::vector<wchar_t> buffer(needed + 1, L'\0');
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = GetFullPathNameW(path.c_str(), size, buffer.data(), nullptr);
    if (length == 0)
        return GetLastError();
    // The current folder may change between the calls and make the result longer than measured.
    if (length >= size)
        return ERROR_INSUFFICIENT_BUFFER;
    absolutePath.assign(buffer.data(), length);
    return 0;
}

} // namespace Ravix
