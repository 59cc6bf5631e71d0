/*
 * Checks that a ProcAddressSeam can answer GetProcAddress lookups by name with a replacement or
 * with a failure, passes other lookups on, and records them all in order. Real addresses are
 * fetched before the seam exists, to compare with during and after its lifetime.
 */
#include "testsupport/ProcAddressSeam.h"

#include <gtest/gtest.h>
#include <windows.h>

using testsupport::ProcAddressSeam;

namespace {

// Only its address is compared; the test never calls it.
BOOL WINAPI FakeIsWow64Process(HANDLE, PBOOL wow64)
{
    *wow64 = TRUE;
    return TRUE;
}

TN_SEAM_CALL FARPROC Lookup(const char* name)
{
    return GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name);
}

} // namespace

TEST(ProcAddressSeam, AnswersRegisteredNamesAndPassesOthersThrough)
{
    const FARPROC realWow64 = Lookup("IsWow64Process");
    const FARPROC realPid = Lookup("GetCurrentProcessId");
    const FARPROC realTid = Lookup("GetCurrentThreadId");
    ASSERT_NE(realPid, nullptr);
    ASSERT_NE(realTid, nullptr);
    {
        ProcAddressSeam seam;
        seam.Answer("IsWow64Process", &FakeIsWow64Process);
        seam.AnswerMissing("GetCurrentProcessId");

        EXPECT_EQ(reinterpret_cast<void*>(Lookup("IsWow64Process")), reinterpret_cast<void*>(&FakeIsWow64Process));
        // Cleared first, so the error checked below must come from the simulated failure.
        SetLastError(0);
        EXPECT_EQ(Lookup("GetCurrentProcessId"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
        EXPECT_EQ(Lookup("GetCurrentThreadId"), realTid);

        const std::vector<std::string> expected{"IsWow64Process", "GetCurrentProcessId", "GetCurrentThreadId"};
        EXPECT_EQ(seam.Lookups(), expected);
    }
    EXPECT_EQ(Lookup("IsWow64Process"), realWow64);
    EXPECT_EQ(Lookup("GetCurrentProcessId"), realPid);
}

TEST(ProcAddressSeam, OrdinalLookupsPassThrough)
{
    // An ordinal is a small number in place of the name pointer, so it must not be read as a
    // string.
    const FARPROC realByOrdinal = Lookup(MAKEINTRESOURCEA(1));
    ProcAddressSeam seam;
    // Registered as a name, "#1" must not catch the ordinal lookup; that spelling serves only in
    // the record.
    seam.AnswerMissing("#1");
    EXPECT_EQ(Lookup(MAKEINTRESOURCEA(1)), realByOrdinal);
    EXPECT_EQ(seam.Lookups(), std::vector<std::string>{"#1"});
}

TEST(ProcAddressSeam, OnlyOneSeamAtATime)
{
    ProcAddressSeam seam;
    // The first seam is still alive here, which is why the second is refused.
    EXPECT_THROW(ProcAddressSeam second, std::logic_error);
}
