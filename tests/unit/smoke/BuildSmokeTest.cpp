/*
 * Shows that the test program builds, starts and reaches Windows.
 */
#include <gtest/gtest.h>
#include <windows.h>

TEST(BuildSmoke, RunsUnderWindows)
{
    // No ordinary process has id 0.
    EXPECT_NE(GetCurrentProcessId(), 0u);
}
