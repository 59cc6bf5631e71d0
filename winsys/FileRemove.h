/*
 * Removes one file in the constructor, at once or at restart, and keeps the outcome as a result
 * record.
 */
#pragma once
#include "winsys/FileException.h"
#include "winsys/WinApiBase.h"
#include <string>
#include "foundation/CallNames.h"

namespace Ravix {

// Deletes a file now (DeleteFileW) or at the next restart (MoveFileExW with MOVEFILE_DELAY_UNTIL_REBOOT).
template <int Throwing> class CFileRemove : public CWinApiBase<Throwing>
{
public:
    CFileRemove(const std::wstring& file, bool delayUntilRestart)
    {
        if (delayUntilRestart)
        {
            // A null target asks for deletion. Success means only that the request was recorded:
            // the file is still there until the restart.
            if (!MoveFileExW(file.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
                this->template SetFailure<FileException>(MoveFileExWCall, GetLastError());
        }
        else if (!DeleteFileW(file.c_str()))
        {
            this->template SetFailure<FileException>(DeleteFileWCall, GetLastError());
        }
    }
    CFileRemove(const CFileRemove&) = delete;
    CFileRemove& operator=(const CFileRemove&) = delete;
};

} // namespace Ravix
