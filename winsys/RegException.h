#pragma once
#include "winsys/BaseException.h"
#include <windows.h>

namespace Ravix {

// Raised by the registry classes; code is the Windows error code of the failed call.
class RegException : public BaseExceptionEx<DWORD>
{
public:
    using BaseExceptionEx::BaseExceptionEx;
};

} // namespace Ravix
