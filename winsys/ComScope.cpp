/*
 * Remembers the matching shutdown call only after a successful start, so the destructor undoes
 * exactly what succeeded.
 */
#include "winsys/ComScope.h"

#include <ole2.h>

#include "foundation/CallNames.h"
#include "winsys/ComResult.h"

namespace Ravix {

ComScope::ComScope(DWORD apartmentFlags)
{
    const CComResult<1> result(CoInitializeExCall, CoInitializeEx(nullptr, apartmentFlags));
    // S_FALSE gets here too and also needs its CoUninitialize.
    uninitialize_ = &CoUninitialize;
}

ComScope::ComScope(OleTag)
{
    if (SUCCEEDED(OleInitialize(nullptr)))
        uninitialize_ = &OleUninitialize;
}

ComScope::~ComScope()
{
    if (uninitialize_)
        uninitialize_();
}

} // namespace Ravix
