#pragma once
#include "winsys/FileException.h"
#include "winsys/WinApiBase.h"
#include <string>
#include "foundation/CallNames.h"

namespace Ravix {

// GetFullPathNameW. Callers that need a path in any case keep their input when Failed().
DWORD MakeAbsolutePath(const std::wstring& path, std::wstring& absolutePath);

// out receives the absolute form of path; it is left unchanged on failure.
template <int Throwing> class CPathMakeAbs : public CWinApiBase<Throwing>
{
public:
    CPathMakeAbs(const std::wstring& path, std::wstring& out)
    {
        std::wstring absolutePath;
        if (const DWORD code = MakeAbsolutePath(path, absolutePath))
            this->template SetFailure<PathException>(GetFullPathNameWCall, code);
        else
            out = std::move(absolutePath);
    }
    CPathMakeAbs(const CPathMakeAbs&) = delete;
    CPathMakeAbs& operator=(const CPathMakeAbs&) = delete;
};

} // namespace Ravix
