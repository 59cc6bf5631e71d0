/*
 * Checks ValidateRenameExistingDir, which returns empty text for an acceptable move and otherwise
 * the text of the refusal. The fixture makes one real site folder in a temporary directory and
 * registers it as an installation. Check() then writes the old and the new directory into the
 * installer state, where the function reads them, and passes the registered installations along.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "upgrade/RenameExistingDirCheck.h"
#include "testsupport/TempDir.h"
#include "tests/unit/sites/InstallerStateScope.h"

namespace {

ExistingInstallation InstalledAt(const std::wstring& keyName, const std::wstring& installDir)
{
    ExistingInstallation installation;
    installation.uninstallKeyName = keyName;
    installation.installDir = installDir;
    installation.targetDir = installDir;
    return installation;
}

class RenameExistingDirCheck : public ::testing::Test
{
protected:
    // The members are complete when this body runs, so temp already exists on disk. Each test gets
    // a fixture of its own and may replace installations freely.
    RenameExistingDirCheck()
    {
        siteA = temp.Join(L"Tandrel SSH Server - A");
        CreateDirectoryW(siteA.c_str(), nullptr);
        installations = {InstalledAt(L"Tandrel SSH Server - A", siteA)};
    }

    std::wstring Check(const std::wstring& existing, const std::wstring& target)
    {
        state->renameExistingDir = existing;
        state->installDir = target;
        return ValidateRenameExistingDir(installations);
    }

    InstallerStateScope state;
    testsupport::TempDir temp;
    std::wstring siteA;
    ExistingInstallations installations;
};

TEST_F(RenameExistingDirCheck, AcceptsAMoveOfASiteToANewDirectoryOnTheSameDrive)
{
    EXPECT_EQ(Check(siteA, temp.Join(L"new\\Tandrel SSH Server - A")), L"");
    // Spaces, tabs and line ends around either path are ignored.
    EXPECT_EQ(Check(L" \t" + siteA + L"\r\n ", L"\t" + temp.Join(L"new\\Tandrel SSH Server - A") + L" "), L"");
}

TEST_F(RenameExistingDirCheck, AcceptsWhenNothingIsRenamed)
{
    EXPECT_EQ(Check(L"", temp.Path()), L"");
    // The target exists, which would be refused in a real move; a blank source means that there is
    // nothing to check.
    EXPECT_EQ(Check(L" \t\r\n", temp.Path()), L"");
}

TEST_F(RenameExistingDirCheck, RejectsAnExistingTarget)
{
    EXPECT_EQ(Check(siteA, temp.Path()), RenameTargetExistsText);
    EXPECT_EQ(Check(siteA, siteA), RenameTargetExistsText);
}

TEST_F(RenameExistingDirCheck, RejectsATargetOnAnotherDriveOrAShare)
{
    const std::wstring onD = L"D:\\Sites\\Tandrel SSH Server - A";
    const std::wstring onC = L"C:\\TnTestMissing\\Tandrel SSH Server - A";
    EXPECT_EQ(Check(onD, onC), RenameDifferentDriveText);
    EXPECT_EQ(Check(onC, onD), RenameDifferentDriveText);
    // Drive letters are compared without case. Neither folder is registered, so the site name rule
    // does not apply.
    EXPECT_EQ(Check(L"c:\\TnTestMissing\\Old", L"C:\\TnTestMissing\\New"), L"");
    // Refused although both are on the same share: a path without a drive letter never counts as
    // the same drive.
    EXPECT_EQ(Check(L"\\\\server\\share\\Old", L"\\\\server\\share\\Tandrel SSH Server - A"), RenameDifferentDriveText);
}

TEST_F(RenameExistingDirCheck, RejectsMovingAnInstallationToAnotherSiteName)
{
    EXPECT_EQ(Check(siteA, temp.Join(L"new\\Tandrel SSH Server - B")), RenameDifferentSiteText);
    // The registered directory is compared in its absolute form.
    installations = {InstalledAt(L"Tandrel SSH Server - A", temp.Join(L"x\\..\\Tandrel SSH Server - A"))};
    // x\.. cancels out, so the registered folder is siteA and the move is recognised as one of
    // site A. The target names the unnamed default site, hence the refusal.
    EXPECT_EQ(Check(siteA, temp.Join(L"new\\Tandrel SSH Server")), RenameDifferentSiteText);
}

TEST_F(RenameExistingDirCheck, RejectsATargetRegisteredForAnotherInstallation)
{
    // The folder does not exist and keeps the site name A, so only its registration for another
    // installation can cause the refusal.
    const std::wstring occupied = temp.Join(L"gone\\Tandrel SSH Server - A");
    installations = {InstalledAt(L"Tandrel SSH Server - Gone", occupied)};
    EXPECT_EQ(Check(siteA, occupied), RenameTargetOccupiedText);
}

} // namespace
