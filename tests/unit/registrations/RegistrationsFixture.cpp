/*
 * Gives each test a known installer state and supplies the file, registry and expected-text
 * helpers the tests share. SetUp puts both shared state records back to their defaults and then
 * makes the run unattended, with the test's own folder as install folder. TearDown restores the
 * defaults, so nothing a test set reaches the next one.
 */
#include "RegistrationsFixture.h"

#include <shlwapi.h>

#include <stdexcept>

#include "testsupport/TestEnv.h"

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void PlaceFixtureProgram(const std::wstring& fixtureFile, const std::wstring& path)
{
    const std::wstring source = testsupport::TestEnv::TestProgram(fixtureFile);
    if (!CopyFileW(source.c_str(), path.c_str(), FALSE))
        throw std::runtime_error("fixture program not copied");
}

void DeleteMachineTree(const std::wstring& subKey)
{
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, subKey.c_str());
}

Lines AbortLines(const std::wstring& errorText)
{
    return {L"ERROR: " + errorText, L"Note: use -force flag to override such failures", L"Aborting...", L""};
}

void RegistrationsTest::SetUp()
{
    // Assigning through the base reference replaces only the fields part of the record. The
    // defaults must go in before the two settings below, which they would otherwise wipe out.
    static_cast<InstallerStateFields&>(InstallerState()) = InstallerStateFields{};
    static_cast<TssInstallerStateFields&>(TssInstallerState()) = TssInstallerStateFields{};
    InstallerState().interactive = false;
    InstallerState().installDir = dir.Path();
}

void RegistrationsTest::TearDown()
{
    static_cast<InstallerStateFields&>(InstallerState()) = InstallerStateFields{};
    static_cast<TssInstallerStateFields&>(TssInstallerState()) = TssInstallerStateFields{};
}

std::wstring RegistrationsTest::UniqueName(const std::wstring& stem) const
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // In process 42, stem "site" in test Foo gives "site-42-Foo". A test must be running, since
    // its name is read here.
    return stem + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::wstring(info->name(), info->name() + std::char_traits<char>::length(info->name()));
}
