#include "foundation/StructuredException.h"

// GCC's unwinder finds a frame's handlers from its return address. A vectored handler turns a fault in
// this program's code into a call, made at the faulting instruction, of a function that throws. The
// pushed return address is one past the faulting instruction's start, so the unwinder, which looks
// one byte back, finds the faulting instruction's own region and its frame layout.

namespace {

// Only the thread that installed the translator has its exceptions translated, so one pending
// exception at a time is enough.
DWORD g_translatedThread = 0;
#if defined(__i386__)
DWORD g_pendingCode = 0;
EXCEPTION_RECORD g_pendingRecord;
#endif

bool IsInOwnImage(const void* address)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<const wchar_t*>(address), &module))
        return false;
    return module == GetModuleHandleW(nullptr);
}

bool IsTranslated(const EXCEPTION_RECORD& record)
{
    switch (record.ExceptionCode)
    {
    case SE_StackOverflow::ExceptionCode:
        return false;
    case SE_Breakpoint::ExceptionCode:
    case SE_SingleStep::ExceptionCode:
        if (IsDebuggerPresent())
            return false;
        break;
    default:
        break;
    }
    // Only exceptions the processor raised at an instruction of this program: RaiseException and the
    // faults that system code handles itself stay with their own handlers.
    return (record.ExceptionCode & 0xC0000000) != 0 && IsInOwnImage(record.ExceptionAddress);
}

#if defined(__i386__)
[[noreturn]] void ThrowPendingStructuredException()
{
    EXCEPTION_RECORD record = g_pendingRecord;
    EXCEPTION_POINTERS information = {&record, nullptr};
    TranslateStructuredException(g_pendingCode, &information);
}
#endif

LONG CALLBACK StructuredExceptionToCpp(EXCEPTION_POINTERS* information)
{
    const EXCEPTION_RECORD& record = *information->ExceptionRecord;
    if (GetCurrentThreadId() != g_translatedThread || !IsTranslated(record))
        return EXCEPTION_CONTINUE_SEARCH;
#if defined(__i386__)
    CONTEXT& context = *information->ContextRecord;
    g_pendingCode = record.ExceptionCode;
    g_pendingRecord = record;
    g_pendingRecord.ExceptionRecord = nullptr;
    context.Esp -= sizeof(DWORD);
    *reinterpret_cast<DWORD*>(context.Esp) = context.Eip + 1;
    context.Eip = reinterpret_cast<DWORD>(&ThrowPendingStructuredException);
    return EXCEPTION_CONTINUE_EXECUTION;
#else
    return EXCEPTION_CONTINUE_SEARCH;
#endif
}

} // namespace

void InstallStructuredExceptionTranslator()
{
    static PVOID handler = nullptr;
    g_translatedThread = GetCurrentThreadId();
    if (!handler)
        handler = AddVectoredExceptionHandler(1, &StructuredExceptionToCpp);
}
