/*
 * Formats an HRESULT for failure messages; both functions turn the signed value into the same 32
 * bits unsigned.
 */
#include "winsys/ComResult.h"
#include "foundation/HexText.h"
#include "foundation/WindowsErrorText.h"
#include <cwchar>

namespace Ravix {

std::wstring ComErrorDescription(HRESULT result)
{
    return SystemErrorText(static_cast<DWORD>(result));
}

std::wstring ComErrorCodeText(HRESULT result)
{
    return HexCode32(static_cast<std::uint32_t>(result));
}

} // namespace Ravix
