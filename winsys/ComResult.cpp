#include "winsys/ComResult.h"
#include "foundation/WindowsErrorText.h"
#include <cwchar>

namespace Ravix
{

std::wstring ComErrorDescription(HRESULT result)
{
    return SystemErrorText(static_cast<DWORD>(result));
}

std::wstring ComErrorCodeText(HRESULT result)
{
    wchar_t buffer[16];
    swprintf(buffer, 16, L"0x%08lX", static_cast<unsigned long>(result));
    return buffer;
}

}
