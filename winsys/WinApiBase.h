#pragma once
// Result record of a Windows API call: error codes are Windows error codes.
#include "foundation/BuiltInErrorTexts.h"
#include "foundation/WindowsErrorText.h"
#include "winsys/Base.h"
#include <windows.h>
#include <string_view>

namespace Ravix {

template <int Throwing> class CWinApiBase : public CBase<DWORD, Throwing>
{
public:
    bool Succeeded() const override { return this->errorCode == 0; }
    std::wstring ErrorSource() const override { return L"Windows"; }
    std::wstring ErrorDescription() const override
    {
        description = SystemErrorText(this->errorCode);
        if (description.empty())
            description = BuiltInErrorText(this->errorCode);
        return description;
    }
    std::wstring ErrorCodeText() const override { return ErrorNumberText(this->errorCode); }

protected:
    CWinApiBase() = default;

    // Records the failed call; the throwing form then raises Exception built from this record.
    template <class Exception> void SetFailure(std::wstring_view function, DWORD code)
    {
        this->functionName.assign(function);
        this->errorCode = code;
        if constexpr (Throwing != 0)
            throw Exception(*this);
    }

    mutable std::wstring description;
};

} // namespace Ravix
