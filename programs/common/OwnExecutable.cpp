/*
 * Works out which site the program serves from where it lies: executable path, then its folder,
 * then the normalised site name.
 */
#include "programs/common/OwnExecutable.h"

#include <windows.h>

#include <vector>

#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "winsys/Path.h"
#include "core/SiteNames.h"

std::wstring OwnExecutablePath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;)
    {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            throw SystemError(GetModuleFileNameCall, GetLastError());
        // A truncated result returns the buffer size itself, so a smaller length proves the path
        // complete.
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring OwnFolder()
{
    return SplitPath(OwnExecutablePath()).parent;
}

std::wstring OwnSiteName()
{
    return NormaliseSiteName(SiteNameFromDirectory(OwnFolder()));
}
