/*
 * Performs one file copy in the constructor, so the object exists only as the record of its
 * outcome.
 */
#pragma once
#include "winsys/FileException.h"
#include "winsys/WinApiBase.h"
#include <string>
#include "foundation/CallNames.h"

namespace Ravix {

// CopyFileW, failing when newFile exists (error 80).
template <int Throwing> class CFileCopy : public CWinApiBase<Throwing>
{
public:
    CFileCopy(const std::wstring& existingFile, const std::wstring& newFile)
    {
        // The error code is read at once, before another call can replace it.
        if (!CopyFileW(existingFile.c_str(), newFile.c_str(), TRUE))
            this->template SetFailure<FileException>(CopyFileWCall, GetLastError());
    }
    CFileCopy(const CFileCopy&) = delete;
    CFileCopy& operator=(const CFileCopy&) = delete;
};

} // namespace Ravix
