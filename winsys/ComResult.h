#pragma once
// Result record of a COM call (an HRESULT), and its exception.
#include "winsys/Base.h"
#include "winsys/BaseException.h"
#include <windows.h>
#include <string_view>

namespace Ravix {

class ComException : public BaseExceptionEx<HRESULT>
{
public:
    using BaseExceptionEx::BaseExceptionEx;
};

// Base of the COM wrappers: success is any non-negative HRESULT (S_FALSE included).
template <int Throwing> class CComBase : public CBase<HRESULT, Throwing>
{
public:
    bool Succeeded() const override { return this->errorCode >= 0; }
    std::wstring ErrorSource() const override { return L"COM"; }
    std::wstring ErrorDescription() const override;
    // Always "0x" and 8 upper-case hexadecimal digits.
    std::wstring ErrorCodeText() const override;

protected:
    CComBase() = default;

    // Records the result of the call; a failure raises ComException in the throwing form.
    void SetResult(std::wstring_view function, HRESULT result)
    {
        this->errorCode = result;
        if (result >= 0)
            return;
        this->functionName.assign(function);
        if constexpr (Throwing != 0)
            throw ComException(*this);
    }
};

// The outcome of one COM call, given by its name ("CoInitializeEx()") and its HRESULT.
template <int Throwing> class CComResult : public CComBase<Throwing>
{
public:
    CComResult(std::wstring_view function, HRESULT result) { this->SetResult(function, result); }
    CComResult(const CComResult&) = delete;
    CComResult& operator=(const CComResult&) = delete;
};

std::wstring ComErrorDescription(HRESULT result);
std::wstring ComErrorCodeText(HRESULT result);

template <int Throwing> std::wstring CComBase<Throwing>::ErrorDescription() const
{
    return ComErrorDescription(this->errorCode);
}

template <int Throwing> std::wstring CComBase<Throwing>::ErrorCodeText() const
{
    return ComErrorCodeText(this->errorCode);
}

} // namespace Ravix
