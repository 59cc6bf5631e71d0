#pragma once
#include "winsys/FileException.h"
#include "winsys/WinApiBase.h"
#include <string>

namespace Ravix {

// Deletes a file now (DeleteFileW) or at the next restart (MoveFileExW with MOVEFILE_DELAY_UNTIL_REBOOT).
template <int Throwing> class CFileRemove : public CWinApiBase<Throwing>
{
public:
    CFileRemove(const std::wstring& file, bool delayUntilRestart)
    {
        if (delayUntilRestart)
        {
            if (!MoveFileExW(file.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
                this->template SetFailure<FileException>(L"MoveFileExW()", GetLastError());
        }
        else if (!DeleteFileW(file.c_str()))
        {
            this->template SetFailure<FileException>(L"DeleteFileW()", GetLastError());
        }
    }
    CFileRemove(const CFileRemove&) = delete;
    CFileRemove& operator=(const CFileRemove&) = delete;
};

} // namespace Ravix
