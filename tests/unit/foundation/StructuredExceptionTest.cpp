/*
 * Raises real hardware faults and checks that they arrive as C++ exceptions that unwind the stack,
 * then feeds exception codes straight to TranslateStructuredException to check what each one
 * raises. The fault tests share g_destroyed: the fixture installs the translator and resets the
 * count, and the guards inside the faulting functions raise it as they are destroyed. The table
 * test needs no installed translator, since it calls the translation function directly.
 */
#include "foundation/StructuredException.h"

#include <gtest/gtest.h>
#include <typeinfo>

namespace {

int g_destroyed = 0;

// Sits in the frame of a faulting function, so a raised count proves that the frame was unwound
// and not merely skipped.
struct CountsDestruction
{
    ~CountsDestruction() { ++g_destroyed; }
};

// Both the pointer and what it points to are volatile, so the pointer is loaded and the read
// performed at run time. With a plain null constant the compiler could drop the access, and no
// fault would occur.
volatile int* volatile g_nullPointer = nullptr;
volatile int g_sink = 0;
// Volatile for the same reason: the divisor must be unknown to the compiler, or the division could
// be folded away.
volatile int g_zero = 0;

// Faulting code must be built so that its faulting instructions can throw.
__attribute__((noinline, optimize("non-call-exceptions"))) int ReadThroughNull()
{
    CountsDestruction guard;
    return *g_nullPointer;
}

__attribute__((noinline, optimize("non-call-exceptions"))) int DivideByZero()
{
    CountsDestruction guard;
    return 100 / g_zero;
}

__attribute__((noinline, optimize("non-call-exceptions"))) int NestedFault()
{
    CountsDestruction outer;
    // One fault here has to unwind two frames, first the guard in ReadThroughNull and then outer,
    // which adds 2 to g_destroyed.
    return ReadThroughNull() + 1;
}

class Translator : public ::testing::Test
{
protected:
    Translator()
    {
        // Runs before each test of this fixture, so the call is repeated within one process and
        // has to allow that.
        InstallStructuredExceptionTranslator();
        g_destroyed = 0;
    }
};

TEST_F(Translator, AccessViolationUnwindsThroughDestructors)
{
    try
    {
        g_sink = ReadThroughNull();
        FAIL() << "no exception";
    }
    catch (const std::exception& e)
    {
        EXPECT_STREQ(e.what(), "EXCEPTION_ACCESS_VIOLATION");
        // The handler catches the standard base class, so the concrete class is checked separately
        // from the text.
        EXPECT_NE(dynamic_cast<const SE_AccessViolation*>(&e), nullptr);
    }
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(Translator, IntegerDivideByZero)
{
    try
    {
        g_sink = DivideByZero();
        FAIL() << "no exception";
    }
    catch (const StructuredException& e)
    {
        EXPECT_STREQ(e.what(), "EXCEPTION_INT_DIVIDE_BY_ZERO");
        EXPECT_EQ(e.Code(), 0xC0000094u);
    }
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(Translator, FaultsInCallersFrameUnwindTooAndRepeat)
{
    for (int round = 1; round <= 3; ++round)
    {
        EXPECT_THROW(g_sink = NestedFault(), SE_AccessViolation);
        // Each round adds two destructions, giving totals of 2, 4 and 6. A translator that worked
        // only for the first fault would fail in round 2.
        EXPECT_EQ(g_destroyed, 2 * round);
    }
}

TEST_F(Translator, SystemCodeKeepsHandlingItsOwnFaults)
{
    // IsBadReadPtr catches the access violation inside the system library.
    EXPECT_TRUE(IsBadReadPtr(nullptr, 4));
    // The opposite case: readable memory must not be reported as bad. The cast only removes
    // volatile, which the parameter type does not accept.
    EXPECT_FALSE(IsBadReadPtr(const_cast<int*>(&g_zero), sizeof(g_zero)));
}

TEST(StructuredException, EachCodeRaisesItsClassWithItsName)
{
    const struct
    {
        DWORD code;
        // A type_info cannot be copied, so the table refers to the object that typeid yields,
        // which lives until the program ends.
        const std::type_info& type;
        const char* name;
    } cases[] = {
        {0x80000001, typeid(SE_GuardPage), "EXCEPTION_GUARD_PAGE"},
        {0x80000002, typeid(SE_DatatypeMisalignment), "EXCEPTION_DATATYPE_MISALIGNMENT"},
        {0x80000003, typeid(SE_Breakpoint), "EXCEPTION_BREAKPOINT"},
        {0x80000004, typeid(SE_SingleStep), "EXCEPTION_SINGLE_STEP"},
        {0xC0000005, typeid(SE_AccessViolation), "EXCEPTION_ACCESS_VIOLATION"},
        {0xC0000006, typeid(SE_InPageError), "EXCEPTION_IN_PAGE_ERROR"},
        {0xC0000008, typeid(SE_InvalidHandle), "EXCEPTION_INVALID_HANDLE"},
        {0xC000001D, typeid(SE_IllegalInstruction), "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {0xC0000025, typeid(SE_NoncontinuableException), "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
        {0xC0000026, typeid(SE_InvalidDisposition), "EXCEPTION_INVALID_DISPOSITION"},
        {0xC000008C, typeid(SE_ArrayBoundsExceeded), "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
        {0xC000008D, typeid(SE_FltDenormalOperand), "EXCEPTION_FLT_DENORMAL_OPERAND"},
        {0xC000008E, typeid(SE_FltDivideByZero), "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
        {0xC000008F, typeid(SE_FltInexactResult), "EXCEPTION_FLT_INEXACT_RESULT"},
        {0xC0000090, typeid(SE_FltInvalidOperation), "EXCEPTION_FLT_INVALID_OPERATION"},
        {0xC0000091, typeid(SE_FltOverflow), "EXCEPTION_FLT_OVERFLOW"},
        {0xC0000092, typeid(SE_FltStackCheck), "EXCEPTION_FLT_STACK_CHECK"},
        {0xC0000093, typeid(SE_FltUnderflow), "EXCEPTION_FLT_UNDERFLOW"},
        {0xC0000094, typeid(SE_IntDivideByZero), "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {0xC0000095, typeid(SE_IntOverflow), "EXCEPTION_INT_OVERFLOW"},
        {0xC0000096, typeid(SE_PrivInstruction), "EXCEPTION_PRIV_INSTRUCTION"},
        {0xC00000FD, typeid(SE_StackOverflow), "EXCEPTION_STACK_OVERFLOW"},
        {0xE0000001, typeid(StructuredException), "unrecognized structured exception"},
    };
    for (const auto& c : cases)
    {
        try
        {
            // With a null second argument, the class, the name and the stored value must all
            // follow from the code alone.
            TranslateStructuredException(c.code, nullptr);
        }
        catch (const StructuredException& e)
        {
            // Applied to the base reference, typeid gives the dynamic type, and the match is
            // exact. A derived class is therefore wrong for 0xE0000001, which must raise plain
            // StructuredException.
            EXPECT_TRUE(typeid(e) == c.type) << std::hex << c.code;
            EXPECT_STREQ(e.what(), c.name);
            EXPECT_EQ(e.Code(), c.code);
        }
    }
}

} // namespace
