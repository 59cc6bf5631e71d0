// A fresh target folder, an unattended installer state, and ways to look at what an extraction wrote.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/RunJournal.h"
#include "InstallLib/InstallTargets.h"
#include "testsupport/MachineRead.h"
#include "testsupport/TempDir.h"

using testsupport::FilesBelow;

// True on a 64-bit machine, asked independently of the code under test.
bool MachineIs64Bit();

class ExtractionTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    InstallTargets Targets() const { return InstallTargets{dir.Path(), {}, {}, {}}; }
    std::map<std::wstring, std::string> Files() const { return FilesBelow(dir.Path()); }

    testsupport::TempDir dir;
    // The operations under test on their own keep no journal.
    RunJournal noJournal = RunJournal::Unrecorded();
};
