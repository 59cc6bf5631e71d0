#pragma once
// Processor exceptions as C++ exceptions.
#include <windows.h>
#include <exception>

// A processor exception; what() names its code.
class StructuredException : public std::exception
{
public:
    explicit StructuredException(DWORD code) : m_code(code) {}
    DWORD Code() const { return m_code; }
    const char* what() const noexcept override;

private:
    DWORD m_code;
};

#define TN_STRUCTURED_EXCEPTION(name, code)                                                                            \
    class name : public StructuredException                                                                            \
    {                                                                                                                  \
    public:                                                                                                            \
        static constexpr DWORD ExceptionCode = code;                                                                   \
        name() : StructuredException(code) {}                                                                          \
    };

TN_STRUCTURED_EXCEPTION(SE_GuardPage, 0x80000001)
TN_STRUCTURED_EXCEPTION(SE_DatatypeMisalignment, 0x80000002)
TN_STRUCTURED_EXCEPTION(SE_Breakpoint, 0x80000003)
TN_STRUCTURED_EXCEPTION(SE_SingleStep, 0x80000004)
TN_STRUCTURED_EXCEPTION(SE_AccessViolation, 0xC0000005)
TN_STRUCTURED_EXCEPTION(SE_InPageError, 0xC0000006)
TN_STRUCTURED_EXCEPTION(SE_InvalidHandle, 0xC0000008)
TN_STRUCTURED_EXCEPTION(SE_IllegalInstruction, 0xC000001D)
TN_STRUCTURED_EXCEPTION(SE_NoncontinuableException, 0xC0000025)
TN_STRUCTURED_EXCEPTION(SE_InvalidDisposition, 0xC0000026)
TN_STRUCTURED_EXCEPTION(SE_ArrayBoundsExceeded, 0xC000008C)
TN_STRUCTURED_EXCEPTION(SE_FltDenormalOperand, 0xC000008D)
TN_STRUCTURED_EXCEPTION(SE_FltDivideByZero, 0xC000008E)
TN_STRUCTURED_EXCEPTION(SE_FltInexactResult, 0xC000008F)
TN_STRUCTURED_EXCEPTION(SE_FltInvalidOperation, 0xC0000090)
TN_STRUCTURED_EXCEPTION(SE_FltOverflow, 0xC0000091)
TN_STRUCTURED_EXCEPTION(SE_FltStackCheck, 0xC0000092)
TN_STRUCTURED_EXCEPTION(SE_FltUnderflow, 0xC0000093)
TN_STRUCTURED_EXCEPTION(SE_IntDivideByZero, 0xC0000094)
TN_STRUCTURED_EXCEPTION(SE_IntOverflow, 0xC0000095)
TN_STRUCTURED_EXCEPTION(SE_PrivInstruction, 0xC0000096)
TN_STRUCTURED_EXCEPTION(SE_StackOverflow, 0xC00000FD)

#undef TN_STRUCTURED_EXCEPTION

// Raises the exception object of the code's class (StructuredException itself for an unknown code).
[[noreturn]] void TranslateStructuredException(DWORD code, EXCEPTION_POINTERS* information);

// Makes processor exceptions raised by this program's own code on the calling thread arrive as the
// exceptions above, thrown at the faulting instruction. Code that must run destructors when an
// instruction faults is compiled with -fnon-call-exceptions. A stack overflow is not translated:
// there is no stack left to throw on. Only the 32-bit build translates; elsewhere this does nothing.
void InstallStructuredExceptionTranslator();
