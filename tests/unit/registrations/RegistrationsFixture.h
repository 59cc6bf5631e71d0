// An unattended installer state, a fresh folder and console capture for each test; helpers for the
// fixture programs and the registry keys the tests use.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/InstallerState.h"
#include "core/RunJournal.h"
#include "core/SilentExit.h"
#include "testsupport/ConsoleCapture.h"
#include "testsupport/ExitCodeOf.h"
#include "testsupport/MachineRead.h"
#include "testsupport/TempDir.h"

using Lines = std::vector<std::wstring>;

using testsupport::ExitCodeOf;

bool Exists(const std::wstring& path);
// Copies a fixture program of the test build (testbin) to the path.
void PlaceFixtureProgram(const std::wstring& fixtureFile, const std::wstring& path);
// Deletes HKLM\subKey with everything below it.
void DeleteMachineTree(const std::wstring& subKey);
using testsupport::MachineKeyExists;
using testsupport::MachineNumber;
using testsupport::MachineString;

// The console lines an abort of the failure policy prints in an unattended run without -force.
Lines AbortLines(const std::wstring& errorText);

class RegistrationsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    InstallerStateRecord& State() { return InstallerState(); }
    TssInstallerStateRecord& TssState() { return TssInstallerState(); }
    // A name no other test (or run) uses, for registry keys, mutexes and sites.
    std::wstring UniqueName(const std::wstring& stem) const;

    testsupport::TempDir dir;
    testsupport::ConsoleCapture console;
    // The operations under test on their own keep no journal.
    RunJournal noJournal = RunJournal::Unrecorded();
};
