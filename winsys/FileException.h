#pragma once
#include "winsys/BaseException.h"
#include <windows.h>

namespace Ravix {

// Raised by the file wrappers (CFileCopy, CFileRemove).
class FileException : public BaseExceptionEx<DWORD>
{
public:
    using BaseExceptionEx::BaseExceptionEx;
};

// Raised by the path wrappers (CPathMove, CPathMakeAbs).
class PathException : public BaseExceptionEx<DWORD>
{
public:
    using BaseExceptionEx::BaseExceptionEx;
};

} // namespace Ravix
