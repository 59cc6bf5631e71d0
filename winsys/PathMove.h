/*
 * Moves a file in the constructor and records a failure under the call's name through the base
 * class.
 */
#pragma once
#include "winsys/FileException.h"
#include "winsys/WinApiBase.h"
#include <string>
#include "foundation/CallNames.h"

namespace Ravix {

// MoveFileExW with MOVEFILE_REPLACE_EXISTING.
template <int Throwing> class CPathMove : public CWinApiBase<Throwing>
{
public:
    CPathMove(const std::wstring& existingPath, const std::wstring& newPath)
    {
        // Without MOVEFILE_COPY_ALLOWED, a file cannot be moved to another volume; the call fails
        // instead.
        if (!MoveFileExW(existingPath.c_str(), newPath.c_str(), MOVEFILE_REPLACE_EXISTING))
            this->template SetFailure<PathException>(MoveFileExWCall, GetLastError());
    }
    CPathMove(const CPathMove&) = delete;
    CPathMove& operator=(const CPathMove&) = delete;
};

} // namespace Ravix
