#pragma once
// Result record of one wrapped Windows call: the base of every wrapper in Ravix.
#include <string>
#include "foundation/CallNames.h"

namespace Ravix {

// T is the error code type; Throwing = 1 makes the wrapper raise on failure, 0 only records the failure.
template <class T, int Throwing> class CBase
{
public:
    static constexpr bool IsThrowing = Throwing != 0;

    virtual ~CBase() = default;
    virtual bool Succeeded() const = 0;
    virtual bool Failed() const { return !Succeeded(); }
    virtual std::wstring FunctionName() const { return functionName; }
    virtual T ErrorCode() const { return errorCode; }
    virtual std::wstring ErrorDescription() const { return {}; }
    // Takes over the other record's error code, and its function name when this one has none.
    virtual void CopyResult(const CBase& other)
    {
        if (functionName.empty())
            functionName = other.FunctionName();
        errorCode = other.ErrorCode();
    }
    virtual std::wstring ErrorSource() const { return {}; }
    virtual std::wstring ErrorCodeText() const = 0;

    // "Name() succeeded."
    virtual const std::wstring& SuccessText() const
    {
        successText = FunctionName() + L" succeeded.";
        return successText;
    }

    // "Name() failed: Windows error 2: The system cannot find the file specified."
    virtual const std::wstring& FailureText() const
    {
        const std::wstring source = ErrorSource();
        const std::wstring description = ErrorDescription();
        failureText = FailedCallText(FunctionName());
        failureText += source.empty() ? std::wstring(L"error code ") : source + L" error ";
        failureText += ErrorCodeText();
        failureText += description.empty() ? std::wstring(L".") : L": " + description;
        return failureText;
    }

    // The fields of the record.
    T errorCode{};
    std::wstring functionName;

protected:
    CBase() = default;
    CBase(const CBase&) = default;
    CBase& operator=(const CBase&) = default;

    mutable std::wstring successText;
    mutable std::wstring failureText;
};

} // namespace Ravix
