/*
 * Gives each test a freshly reset, unattended installer state and resets it again afterwards; a
 * 64-bit machine is recognised by this process running under WOW64.
 */
#include "ExtractionFixture.h"

#include <windows.h>

#include "core/InstallerState.h"

bool MachineIs64Bit()
{
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    return wow64 != FALSE;
}

void ExtractionTest::SetUp()
{
    InstallerStateRecord& state = InstallerState();
    static_cast<InstallerStateFields&>(state) = InstallerStateFields{};
    state.interactive = false;
}

void ExtractionTest::TearDown()
{
    static_cast<InstallerStateFields&>(InstallerState()) = InstallerStateFields{};
}
