#pragma once
// Base of the registry classes: the key to work on and the key opened for it.
#include "winsys/KeyPath.h"
#include "winsys/RegException.h"
#include "winsys/WinApiBase.h"
#include "winsys/Wow64.h"
#include <windows.h>
#include <string>
#include <string_view>
#include <vector>

namespace Ravix {

using StringList = std::vector<std::wstring>;

// Registry views, the View parameter of the registry classes.
namespace RegView {
constexpr int Own = 0; // the process's own view
constexpr int Bits64 = 1; // KEY_WOW64_64KEY under WOW64
constexpr int Bits32 = 2; // KEY_WOW64_32KEY under WOW64
} // namespace RegView

// access with the view's flag added when the process runs under WOW64.
template <int View> REGSAM AccessInView(REGSAM access, bool isWow64)
{
    static_assert(View >= 0 && View <= 2, "View is 0, 1 or 2");
    if (!isWow64)
        return access;
    if constexpr (View == RegView::Bits64)
        return access | KEY_WOW64_64KEY;
    else if constexpr (View == RegView::Bits32)
        return access | KEY_WOW64_32KEY;
    else
        return access;
}

template <int Throwing> class CReg : public CWinApiBase<Throwing>
{
public:
    ~CReg() override
    {
        if (isOpen)
            RegCloseKey(key);
    }
    CReg(const CReg&) = delete;
    CReg& operator=(const CReg&) = delete;

    // The fields of the record.
    HKEY parentKey; // a root, or an open key of another living object
    std::wstring subKey; // empty: parentKey itself (passed as a null pointer)
    bool isWow64; // IsWow64Process on this process, taken in the constructor
    bool isOpen = false; // key is closed by the destructor
    HKEY key = nullptr;
    DWORD valueType = 0; // type of the value read, or the disposition of a create

protected:
    explicit CReg(std::wstring_view keyPath) : CReg(SplitKeyPath(keyPath)) {}
    CReg(HKEY parent, std::wstring_view sub) : parentKey(parent), subKey(sub), isWow64(IsWow64()) {}

    const wchar_t* SubKeyOrNull() const { return subKey.empty() ? nullptr : subKey.c_str(); }

    void Fail(std::wstring_view function, DWORD code) { this->template SetFailure<RegException>(function, code); }

private:
    explicit CReg(KeyPathParts parts) : CReg(parts.root, parts.subKey) {}
};

} // namespace Ravix
