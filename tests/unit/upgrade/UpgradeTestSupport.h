// Shared pieces of the upgrade unit tests: the stand-in uninstaller, its log, a package served as the
// executable's resource, an unattended installer state restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/InstallerState.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/ScopedVariable.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestEnv.h"
#include "tests/fixtures/lzmaenc/ServedPackage.h"

// Restores both installer state records when a test ends; the test starts unattended.
class StateScope
{
public:
    StateScope() : saved_(InstallerState()), savedTss_(TssInstallerState())
    {
        static_cast<InstallerStateFields&>(InstallerState()) = InstallerStateFields{};
        static_cast<TssInstallerStateFields&>(TssInstallerState()) = TssInstallerStateFields{};
        InstallerState().interactive = false;
    }
    ~StateScope()
    {
        static_cast<InstallerStateFields&>(InstallerState()) = saved_;
        static_cast<TssInstallerStateFields&>(TssInstallerState()) = savedTss_;
    }
    StateScope(const StateScope&) = delete;
    StateScope& operator=(const StateScope&) = delete;

private:
    InstallerStateFields saved_;
    TssInstallerStateFields savedTss_;
};

using testsupport::ScopedVariable;

inline std::wstring FakeUninstallerPath()
{
    return testsupport::TestEnv::TestProgram(L"tn-fake-uninst.exe");
}

// The stand-in uninstaller logs every command line it receives into a file of a temporary folder, and
// behaves as its mode says (see tests/fixtures/fake_uninst).
class FakeUninstaller
{
public:
    explicit FakeUninstaller(const std::wstring& mode)
        : log_(L"TN_FAKE_UNINST_LOG", dir_.Join(L"log.txt")), mode_(L"TN_FAKE_UNINST_MODE", mode)
    {}
    // One line per run, in UTF-8 as written, converted back.
    std::vector<std::wstring> CommandLines() const;
    static std::wstring Quoted() { return L"\"" + FakeUninstallerPath() + L"\""; }

private:
    testsupport::TempDir dir_;
    ScopedVariable log_;
    ScopedVariable mode_;
};

// Serves a stream as the executable's resource "BINARY"/130 while it lives.
class PackageResource : public ServedPackage
{
public:
    using ServedPackage::ServedPackage;
};

// The whole content of a file; throws std::runtime_error when it cannot be read.
std::vector<BYTE> ReadFileBytes(const std::wstring& path);

// Makes Sleep return at once while it lives, recording the times asked for.
class SleepSeam
{
public:
    SleepSeam();
    ~SleepSeam();
    const std::vector<DWORD>& Calls() const { return calls_; }

private:
    static void WINAPI Intercept(DWORD milliseconds);
    std::vector<DWORD> calls_;
    testsupport::ImportHook<decltype(&::Sleep)> hook_;
};
