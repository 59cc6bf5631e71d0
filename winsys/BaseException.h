#pragma once
// Exceptions raised by the wrappers, built from the record that failed.
#include "foundation/WException.h"
#include <string>
#include <type_traits>

namespace Ravix {

// message: the FailureText of the record (its SuccessText when the record succeeded).
class BaseException : public WStrException
{
public:
    explicit BaseException(std::wstring message) : WStrException(std::move(message)) {}
};

template <class T> class BaseExceptionEx : public BaseException
{
public:
    template <class Record, class = std::enable_if_t<!std::is_base_of_v<BaseException, Record>>>
    explicit BaseExceptionEx(const Record& record)
        : BaseException(record.Succeeded() ? record.SuccessText() : record.FailureText()),
          function(record.FunctionName()), code(record.ErrorCode()), description(record.ErrorDescription())
    {}

    std::wstring function;
    T code;
    std::wstring description;
};

} // namespace Ravix
