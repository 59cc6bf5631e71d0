/*
 * Maps processor exception codes to C++ exception classes and to names.
 * TranslateStructuredException picks the class and throws it; what() later looks up the stored
 * code in a table, so the derived classes need no text of their own. A new code needs a table row
 * here, a class in the header and a case in the switch, all with the same value.
 */
#include "foundation/StructuredException.h"

namespace {

struct StructuredExceptionName
{
    DWORD code;
    const char* name;
};

// The names are literals, so a pointer returned by what() stays valid even after the exception
// object is gone.
constexpr StructuredExceptionName StructuredExceptionNames[] = {
    {0x80000001, "EXCEPTION_GUARD_PAGE"},
    {0x80000002, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0x80000003, "EXCEPTION_BREAKPOINT"},
    {0x80000004, "EXCEPTION_SINGLE_STEP"},
    {0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},
    {0xC0000006, "EXCEPTION_IN_PAGE_ERROR"},
    {0xC0000008, "EXCEPTION_INVALID_HANDLE"},
    {0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {0xC0000025, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {0xC0000026, "EXCEPTION_INVALID_DISPOSITION"},
    {0xC000008C, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008D, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, "EXCEPTION_FLT_INEXACT_RESULT"},
    {0xC0000090, "EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091, "EXCEPTION_FLT_OVERFLOW"},
    {0xC0000092, "EXCEPTION_FLT_STACK_CHECK"},
    {0xC0000093, "EXCEPTION_FLT_UNDERFLOW"},
    {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {0xC0000095, "EXCEPTION_INT_OVERFLOW"},
    {0xC0000096, "EXCEPTION_PRIV_INSTRUCTION"},
    {0xC00000FD, "EXCEPTION_STACK_OVERFLOW"},
};

constexpr const char* UnrecognizedName = "unrecognized structured exception";

} // namespace

const char* StructuredException::what() const noexcept
{
    // The search goes by code and not by class: a plain StructuredException built with 0xC0000094
    // also reports EXCEPTION_INT_DIVIDE_BY_ZERO.
    for (const StructuredExceptionName& entry : StructuredExceptionNames)
        if (entry.code == m_code)
            return entry.name;
    return UnrecognizedName;
}

void TranslateStructuredException(DWORD code, EXCEPTION_POINTERS*)
{
    // Each case throws an object of its own class, because a catch clause selects by the thrown
    // type and cannot look at the code. Every branch throws, so no case falls into the next.
    switch (code)
    {
    case SE_GuardPage::ExceptionCode:
        throw SE_GuardPage();
    case SE_DatatypeMisalignment::ExceptionCode:
        throw SE_DatatypeMisalignment();
    case SE_Breakpoint::ExceptionCode:
        throw SE_Breakpoint();
    case SE_SingleStep::ExceptionCode:
        throw SE_SingleStep();
    case SE_AccessViolation::ExceptionCode:
        throw SE_AccessViolation();
    case SE_InPageError::ExceptionCode:
        throw SE_InPageError();
    case SE_InvalidHandle::ExceptionCode:
        throw SE_InvalidHandle();
    case SE_IllegalInstruction::ExceptionCode:
        throw SE_IllegalInstruction();
    case SE_NoncontinuableException::ExceptionCode:
        throw SE_NoncontinuableException();
    case SE_InvalidDisposition::ExceptionCode:
        throw SE_InvalidDisposition();
    case SE_ArrayBoundsExceeded::ExceptionCode:
        throw SE_ArrayBoundsExceeded();
    case SE_FltDenormalOperand::ExceptionCode:
        throw SE_FltDenormalOperand();
    case SE_FltDivideByZero::ExceptionCode:
        throw SE_FltDivideByZero();
    case SE_FltInexactResult::ExceptionCode:
        throw SE_FltInexactResult();
    case SE_FltInvalidOperation::ExceptionCode:
        throw SE_FltInvalidOperation();
    case SE_FltOverflow::ExceptionCode:
        throw SE_FltOverflow();
    case SE_FltStackCheck::ExceptionCode:
        throw SE_FltStackCheck();
    case SE_FltUnderflow::ExceptionCode:
        throw SE_FltUnderflow();
    case SE_IntDivideByZero::ExceptionCode:
        throw SE_IntDivideByZero();
    case SE_IntOverflow::ExceptionCode:
        throw SE_IntOverflow();
    case SE_PrivInstruction::ExceptionCode:
        throw SE_PrivInstruction();
    // The vectored handler turns this code away before it gets here, so only another caller can
    // reach this case.
    case SE_StackOverflow::ExceptionCode:
        throw SE_StackOverflow();
    // The code is kept in the object, so a handler can still read it through Code().
    default:
        throw StructuredException(code);
    }
}
