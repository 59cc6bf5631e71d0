// A fresh folder and an unattended installer state for each test.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/InstallerState.h"
#include "core/RunJournal.h"
#include "core/SilentExit.h"
#include "testsupport/ExitCodeOf.h"
#include "testsupport/MachineRead.h"
#include "testsupport/TempDir.h"

using Lines = std::vector<std::wstring>;

bool Exists(const std::wstring& path);
using testsupport::ContentOf;

using testsupport::ExitCodeOf;

class OperationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static_cast<InstallerStateFields&>(InstallerState()) = InstallerStateFields{};
        InstallerState().interactive = false;
    }
    void TearDown() override { static_cast<InstallerStateFields&>(InstallerState()) = InstallerStateFields{}; }

    const std::wstring& Commands() const { return InstallerState().uninstallCommands; }

    testsupport::TempDir dir;
    // The operations under test on their own keep no journal.
    RunJournal noJournal = RunJournal::Unrecorded();
};
